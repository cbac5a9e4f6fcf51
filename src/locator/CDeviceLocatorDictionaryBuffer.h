// The values of one dictionary of a controller device, as the device locator's
// kind test reads them: one values request for all fields of all instances.
#pragma once

#include "errors/CConsolidatedError.h"
#include "platform/Win32Types.h"

class CIoctlDictionaryFields;

class CDeviceLocatorDictionaryBuffer {
public:
    explicit CDeviceLocatorDictionaryBuffer(HANDLE device);
    ~CDeviceLocatorDictionaryBuffer();
    CDeviceLocatorDictionaryBuffer(const CDeviceLocatorDictionaryBuffer&) = delete;
    CDeviceLocatorDictionaryBuffer& operator=(const CDeviceLocatorDictionaryBuffer&) = delete;

    // Reads the values of every field the (verified) fields request lists, for every
    // instance, through the RAID port interface. Changes error only on failure and
    // returns it.
    CConsolidatedError Invoke(CConsolidatedError& error, CIoctlDictionaryFields* fields);

    DWORD GetEntryCount() const { return entryCount_; }
    DWORD GetValueBytesPerEntry() const { return valueBytesPerEntry_; }
    DWORD GetFieldCount() const { return fieldCount_; }
    // The value records from the reply's values offset to the end of its buffer, or null.
    const BYTE* GetValues() const { return values_; }
    DWORD GetValuesSize() const { return valuesSize_; }

private:
    void fetch(CConsolidatedError& error, CIoctlDictionaryFields& fields);

    HANDLE device_;
    DWORD entryCount_ = 0;
    DWORD valueBytesPerEntry_ = 0;
    DWORD fieldCount_ = 0;
    BYTE* values_ = nullptr;
    DWORD valuesSize_ = 0;
};
