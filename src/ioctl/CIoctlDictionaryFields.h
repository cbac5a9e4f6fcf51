// Asks a driver interface for the field descriptors of one dictionary and the
// number of its instances.
#pragma once

#include "CIoctlDictionaryRequest.h"
#include "DictionaryFieldTable.h"

namespace DictionaryFieldsData {

constexpr DWORD BUFFER_SIZE = 1024;
constexpr DWORD STRUCTURE_SIZE = 44; // the structure without descriptors
constexpr DWORD OFFSET_DICTIONARY_ID = 28;
constexpr DWORD OFFSET_INSTANCE_COUNT = 32;
constexpr DWORD OFFSET_DESCRIPTORS_OFFSET = 36;
constexpr DWORD OFFSET_FIELD_COUNT = 40;
constexpr DWORD OFFSET_DESCRIPTORS = 44;

} // namespace DictionaryFieldsData

class CIoctlDictionaryFields : public CIoctlDictionaryRequest {
public:
    // fieldCount only sizes the minimum reply (44 + 8 x fieldCount); it is not sent.
    CIoctlDictionaryFields(HANDLE device, bool raidInterface, DWORD dictionaryId, DWORD fieldCount);
    ~CIoctlDictionaryFields() override;

    DWORD GetDictionaryId() const { return dictionaryId_; }
    DWORD GetRequestedFieldCount() const { return fieldCount_; }

    // The start of the verified reply (the SRB header included). Verifies every
    // time; a failure is thrown by value.
    BYTE* GetDictionaryFields();
    // Words of the verified reply (through GetDictionaryFields).
    DWORD GetInstanceCount();
    DWORD GetFieldCount();
    // An owned copy of the reply's FieldCount descriptors, made on the first call.
    const DictionaryFieldDescriptor* GetDictionaryFieldsDataBuffer();

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    // The miniport check, then the reply's descriptors must lie inside it.
    void _realVerify(CConsolidatedError& error) override;
    // A new reply gets a new copy of its descriptors.
    void _realReset(CConsolidatedError& error) override;

private:
    void releaseDescriptors();

    DWORD dictionaryId_;
    DWORD fieldCount_;
    BYTE* descriptors_ = nullptr;
    DWORD descriptorsSize_ = 0;
};
