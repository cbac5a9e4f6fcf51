// Asks a driver interface for the values of chosen fields of every instance of
// one dictionary. Each instance record holds, per field in the order asked, the
// field's descriptor followed by its value.
#pragma once

#include "CIoctlDictionaryRequest.h"
#include "DictionaryFieldTable.h"

namespace DictionaryValuesData {

constexpr DWORD STRUCTURE_SIZE = 48; // the structure without descriptors and values
constexpr DWORD OFFSET_DICTIONARY_ID = 28;
constexpr DWORD OFFSET_DESCRIPTORS_OFFSET = 32;
constexpr DWORD OFFSET_FIELD_COUNT = 36;
constexpr DWORD OFFSET_VALUES_OFFSET = 40;
constexpr DWORD OFFSET_INSTANCE_COUNT = 44;
constexpr DWORD OFFSET_DESCRIPTORS = 48;

// Bytes of one instance record: v + 8n.
std::uint64_t RecordSize(DWORD fieldCount, DWORD valueByteTotal);
// The buffer of a values request: (v + 8n) x instances + 8n + 48, in 64 bits.
std::uint64_t BufferSize(DWORD instanceCount, DWORD fieldCount, DWORD valueByteTotal);

// Ceiling on a values request built from the counts of a driver's reply. Real
// dictionaries need a few kilobytes; a request larger than this comes from a
// reply whose counts cannot be trusted and is refused before anything is
// allocated.
constexpr DWORD MAX_REQUEST_SIZE = 16u * 1024u * 1024u;

} // namespace DictionaryValuesData

class CIoctlDictionaryValues : public CIoctlDictionaryRequest {
public:
    // A size above MAX_REQUEST_SIZE makes the request fail (0xA0040401) when it is
    // built, before any buffer is allocated.
    CIoctlDictionaryValues(HANDLE device, bool raidInterface, DWORD dictionaryId, DWORD instanceCount,
                           DWORD fieldCount, DWORD valueByteTotal);
    ~CIoctlDictionaryValues() override;

    DWORD GetDictionaryId() const { return dictionaryId_; }
    DWORD GetRequestedInstanceCount() const { return instanceCount_; }
    DWORD GetRequestedFieldCount() const { return fieldCount_; }
    DWORD GetValueByteTotal() const { return valueByteTotal_; }
    // 48 + 8 x field count: where the values start.
    DWORD GetRequestedValuesOffset() const;

    // Copies field count x 8 bytes of descriptors to send; call before Invoke.
    // Throws a Win32 error 14 by value when the copy cannot be allocated.
    void setDictionaryFields(const DictionaryFieldDescriptor* descriptors);

    // The start of the verified reply (the SRB header included). Verifies every
    // time; a failure is thrown by value.
    BYTE* GetDictionaryValues();
    // Of the verified reply (through GetDictionaryValues).
    DWORD GetInstanceCount();
    DWORD GetValuesOffset();
    // The output buffer plus the reply's ValuesOffset.
    BYTE* GetValues();

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    // Refused, like the input, for a request above the ceiling.
    void _realAllocateOutputBuffer(CConsolidatedError& error) override;
    // The miniport check, then the values must start where the request put them
    // and the instance records the reply counts must lie inside it.
    void _realVerify(CConsolidatedError& error) override;

private:
    CIoctlDictionaryValues(HANDLE device, bool raidInterface, DWORD dictionaryId, DWORD instanceCount,
                           DWORD fieldCount, DWORD valueByteTotal, std::uint64_t requestSize);
    void refuseTooLarge(CConsolidatedError& error, const char* message) const;

    DWORD dictionaryId_;
    DWORD instanceCount_;
    DWORD fieldCount_;
    DWORD valueByteTotal_;
    std::uint64_t requestSize_;
    bool tooLarge_;
    BYTE* descriptors_ = nullptr;
    DWORD descriptorsSize_ = 0;
};
