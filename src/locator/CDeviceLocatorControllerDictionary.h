// The device locator's kind test: reads the controller dictionary of a device
// through the RAID port interface and keeps the fields it needs.
#pragma once

#include "errors/CConsolidatedError.h"
#include "platform/Win32Types.h"

#include <cstdint>

class CIoctlSupportedDictionaries;
class CIoctlDictionaryFields;

class CDeviceLocatorControllerDictionary {
public:
    explicit CDeviceLocatorControllerDictionary(HANDLE device);
    ~CDeviceLocatorControllerDictionary();
    CDeviceLocatorControllerDictionary(const CDeviceLocatorControllerDictionary&) = delete;
    CDeviceLocatorControllerDictionary& operator=(const CDeviceLocatorControllerDictionary&) = delete;

    // Sends the supported-dictionaries, fields and values requests and takes the
    // controller fields of the first instance. Changes error only on failure and
    // returns it.
    CConsolidatedError Invoke(CConsolidatedError& error);

    // What the last Invoke found; copies are null (size 0) when the field was absent.
    std::uint8_t GetControllerType() const { return controllerType_; }
    std::uint32_t GetHardwareXor() const { return hardwareXor_; }
    std::uint8_t GetPrebootDriverType() const { return prebootDriverType_; }
    const BYTE* GetPciConfiguration(DWORD* size) const;
    const BYTE* GetOromVersion(DWORD* size) const;
    const BYTE* GetDriverVersion(DWORD* size) const;

private:
    struct Copy {
        BYTE* buffer = nullptr;
        DWORD size = 0;
    };

    void readFields(CConsolidatedError& error);
    void walkValues(CConsolidatedError& error, const BYTE* values, DWORD size, DWORD fieldCount);
    // Keeps a controller field of the first instance.
    void takeField(CConsolidatedError& error, std::uint32_t fieldId, const BYTE* value, DWORD size);
    static bool copyValue(Copy& copy, const BYTE* value, DWORD size);
    static void release(Copy& copy);

    HANDLE device_;
    CIoctlSupportedDictionaries* supported_ = nullptr;
    CIoctlDictionaryFields* fields_ = nullptr;
    const BYTE* current_ = nullptr; // the value being read in the values copy
    Copy pciConfiguration_;
    Copy oromVersion_;
    Copy driverVersion_;
    std::uint8_t controllerType_ = 0;
    std::uint32_t hardwareXor_ = 0;
    std::uint8_t prebootDriverType_ = 0;
};
