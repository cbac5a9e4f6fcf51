#include "CIoctlDictionaryValues.h"

#include "platform/ByteOrder.h"

#include <cstring>

using Error = CConsolidatedError;
using namespace DictionaryValuesData;

namespace {

// A request above the ceiling keeps a size that is not 0, so that sending it
// builds its input, which is refused before anything is allocated.
DWORD sizeWithinCeiling(std::uint64_t size) {
    return size > MAX_REQUEST_SIZE ? MAX_REQUEST_SIZE + 1 : static_cast<DWORD>(size);
}

} // namespace

// With 2 fields whose values total 12 bytes, a record takes 12 + 16 = 28 bytes, as each value is
// preceded by its 8-byte descriptor.
std::uint64_t DictionaryValuesData::RecordSize(DWORD fieldCount, DWORD valueByteTotal) {
    return static_cast<std::uint64_t>(valueByteTotal) + 8ull * fieldCount;
}

// The descriptors count twice: once in each record and once in the list after the structure. For 3
// instances of the 28-byte record above this gives 84 + 16 + 48 = 148.
std::uint64_t DictionaryValuesData::BufferSize(DWORD instanceCount, DWORD fieldCount, DWORD valueByteTotal) {
    return RecordSize(fieldCount, valueByteTotal) * instanceCount + 8ull * fieldCount + STRUCTURE_SIZE;
}

// Delegates so that the size is computed once, before the base class needs it for both the buffer
// and the minimum reply.
CIoctlDictionaryValues::CIoctlDictionaryValues(HANDLE device, bool raidInterface, DWORD dictionaryId,
                                               DWORD instanceCount, DWORD fieldCount, DWORD valueByteTotal)
    : CIoctlDictionaryValues(device, raidInterface, dictionaryId, instanceCount, fieldCount, valueByteTotal,
                             BufferSize(instanceCount, fieldCount, valueByteTotal)) {}

// The base class gets the limited size, while requestSize_ and tooLarge_ come from the full one; a
// limited size of 16777217 alone would not show how large the request was.
CIoctlDictionaryValues::CIoctlDictionaryValues(HANDLE device, bool raidInterface, DWORD dictionaryId,
                                               DWORD instanceCount, DWORD fieldCount, DWORD valueByteTotal,
                                               std::uint64_t requestSize)
    : CIoctlDictionaryRequest(device, raidInterface, DictionaryRequest::CONTROL_CODE_DICTIONARY_VALUES,
                              sizeWithinCeiling(requestSize), sizeWithinCeiling(requestSize)),
      dictionaryId_(dictionaryId), instanceCount_(instanceCount), fieldCount_(fieldCount),
      valueByteTotal_(valueByteTotal), requestSize_(requestSize), tooLarge_(requestSize > MAX_REQUEST_SIZE) {}

CIoctlDictionaryValues::~CIoctlDictionaryValues() {
    releaseWiped(descriptors_, descriptorsSize_);
}

DWORD CIoctlDictionaryValues::GetRequestedValuesOffset() const {
    // The sum is a 32-bit one, so a request above the ceiling is answered with 0 before it is
    // computed. Two fields give 48 + 16 = 64.
    return tooLarge_ ? 0 : OFFSET_DESCRIPTORS + 8 * fieldCount_;
}

// The number of descriptors read is the constructor's field count, so the array must hold at least
// that many entries. A second call replaces the earlier set.
void CIoctlDictionaryValues::setDictionaryFields(const DictionaryFieldDescriptor* descriptors) {
    releaseWiped(descriptors_, descriptorsSize_);
    descriptorsSize_ = 0;
    if (tooLarge_) {
        return; // the request fails when it is built
    }
    DWORD size = 8 * fieldCount_;
    BYTE* copy = allocateCleared(size);
    if (copy == nullptr) {
        Error error;
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        "Malloc returned null in CIoctlDictionaryValues::setDictionaryFields");
        throw error;
    }
    // A null argument leaves the cleared copy as it is, so the request then carries zeroed
    // descriptors.
    if (descriptors != nullptr) {
        std::memcpy(copy, descriptors, size);
    }
    descriptors_ = copy;
    descriptorsSize_ = size;
}

void CIoctlDictionaryValues::_realFormatInputBuffer(CConsolidatedError& error) {
    expectedReturnCode_ = 0;
    if (tooLarge_) {
        refuseTooLarge(
            error,
            "Dictionary values do not fit in a request CIoctlDictionaryValues::_realFormatInputBuffer");
        return;
    }
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(DICTIONARY_VALUES_DATA) "
        "CIoctlDictionaryValues::_realFormatInputBuffer",
        ", sizeof(DICTIONARY_VALUES_DATA)= ",
        "malloc returned null in CIoctlDictionaryValues::_realFormatInputBuffer"};
    if (!allocateDictionaryInput(error, requestSize_, texts)) {
        return;
    }
    writeFrame(inBuffer_, inBufferSize_ - ScsiMiniport::HEADER_SIZE);
    Platform::WriteLe32(inBuffer_ + OFFSET_DICTIONARY_ID, dictionaryId_);
    Platform::WriteLe32(inBuffer_ + OFFSET_DESCRIPTORS_OFFSET, OFFSET_DESCRIPTORS);
    Platform::WriteLe32(inBuffer_ + OFFSET_FIELD_COUNT, fieldCount_);
    Platform::WriteLe32(inBuffer_ + OFFSET_VALUES_OFFSET, GetRequestedValuesOffset());
    if (descriptors_ != nullptr) {
        std::memcpy(inBuffer_ + OFFSET_DESCRIPTORS, descriptors_, descriptorsSize_);
    }
}

// Records the three counts that produced the size, so that the failure can be traced to the one
// that was out of range.
void CIoctlDictionaryValues::refuseTooLarge(CConsolidatedError& error, const char* message) const {
    error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, message);
    error.AddDebugInformation("InstanceCount = %u, FieldCount = %u, ValueBytes = %u",
                              static_cast<unsigned>(instanceCount_), static_cast<unsigned>(fieldCount_),
                              static_cast<unsigned>(valueByteTotal_));
}

void CIoctlDictionaryValues::_realAllocateOutputBuffer(CConsolidatedError& error) {
    if (tooLarge_) {
        refuseTooLarge(
            error,
            "Dictionary values do not fit in a request CIoctlDictionaryValues::_realAllocateOutputBuffer");
        return;
    }
    CIoctlDictionaryRequest::_realAllocateOutputBuffer(error);
}

void CIoctlDictionaryValues::_realVerify(CConsolidatedError& error) {
    CIoctScsiMiniport::_realVerify(error);
    if (Error::IsError(error)) {
        return;
    }
    DWORD valuesOffset = Platform::ReadLe32(outBuffer_ + OFFSET_VALUES_OFFSET);
    DWORD instances = Platform::ReadLe32(outBuffer_ + OFFSET_INSTANCE_COUNT);
    // The record size comes from the requested fields, and only the number of records is taken
    // from the reply.
    std::uint64_t record = RecordSize(fieldCount_, valueByteTotal_);
    // The offset is settled first because the record check below builds on it. With 2 fields it
    // must be 64, and the reply must reach at least that far.
    if (valuesOffset != GetRequestedValuesOffset() || valuesOffset > bytesReturned_) {
        rejectReply(error, nullptr);
        error.AddErrorMessage(
            "Invalid DICTIONARY_VALUES_DATA.ValuesOffset: %u, expected: %u, BytesReturned: %u",
            static_cast<unsigned>(valuesOffset), static_cast<unsigned>(GetRequestedValuesOffset()),
            static_cast<unsigned>(bytesReturned_));
    } else if (valuesOffset + record * instances > bytesReturned_) {
        rejectReply(error, nullptr);
        error.AddErrorMessage("Invalid DICTIONARY_VALUES_DATA.InstanceCount: %u, BytesReturned: %u",
                              static_cast<unsigned>(instances), static_cast<unsigned>(bytesReturned_));
    }
}

BYTE* CIoctlDictionaryValues::GetDictionaryValues() {
    return verifiedOutput("CIoctlDictionaryValues::GetDictionaryValues", ReplyVerification::EveryCall);
}

DWORD CIoctlDictionaryValues::GetInstanceCount() {
    return Platform::ReadLe32(GetDictionaryValues() + OFFSET_INSTANCE_COUNT);
}

DWORD CIoctlDictionaryValues::GetValuesOffset() {
    return Platform::ReadLe32(GetDictionaryValues() + OFFSET_VALUES_OFFSET);
}

BYTE* CIoctlDictionaryValues::GetValues() {
    // The offset is read through the pointer already obtained, as GetValuesOffset would verify the
    // reply a second time.
    BYTE* reply = GetDictionaryValues();
    return reply + Platform::ReadLe32(reply + OFFSET_VALUES_OFFSET);
}
