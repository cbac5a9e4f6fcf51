#include "CIoctlDictionaryFields.h"

#include "platform/ByteOrder.h"

#include <cstring>
#include <limits>

using Error = CConsolidatedError;
using namespace DictionaryFieldsData;

namespace {

// The ull factor keeps the sum in 64 bits: 5 fields give 44 + 40 = 84, while 0x20000000 fields
// would wrap 8 x n to 0 in 32 bits.
std::uint64_t minimumReplyOf(DWORD fieldCount) {
    return STRUCTURE_SIZE + 8ull * fieldCount;
}

// Saturates instead of truncating, since a plain cast would turn 0x10000002C into a
// harmless-looking 44.
DWORD clampToDword(std::uint64_t value) {
    return value > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                     : static_cast<DWORD>(value);
}

} // namespace

CIoctlDictionaryFields::CIoctlDictionaryFields(HANDLE device, bool raidInterface, DWORD dictionaryId,
                                               DWORD fieldCount)
    : CIoctlDictionaryRequest(device, raidInterface, DictionaryRequest::CONTROL_CODE_DICTIONARY_FIELDS,
                              BUFFER_SIZE, clampToDword(minimumReplyOf(fieldCount))),
      dictionaryId_(dictionaryId), fieldCount_(fieldCount) {}

CIoctlDictionaryFields::~CIoctlDictionaryFields() {
    releaseDescriptors();
}

void CIoctlDictionaryFields::releaseDescriptors() {
    // The size must still be the one recorded with the copy here, because it tells how many bytes
    // to wipe; it is zeroed only afterwards.
    releaseWiped(descriptors_, descriptorsSize_);
    descriptorsSize_ = 0;
}

void CIoctlDictionaryFields::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(DICTIONARY_FIELDS_DATA) "
        "CIoctlDictionaryFields::_realFormatInputBuffer",
        ", sizeof(DICTIONARY_FIELDS_DATA)= ",
        "malloc returned null in CIoctlDictionaryFields::_realFormatInputBuffer"};
    if (!allocateDictionaryInput(error, minimumReplyOf(fieldCount_), texts)) {
        return;
    }
    // The size check above keeps 16 + 8 x fieldCount within the buffer.
    writeFrame(inBuffer_, 16 + 8 * fieldCount_);
    Platform::WriteLe32(inBuffer_ + OFFSET_DICTIONARY_ID, dictionaryId_);
    Platform::WriteLe32(inBuffer_ + OFFSET_DESCRIPTORS_OFFSET, OFFSET_DESCRIPTORS);
}

void CIoctlDictionaryFields::_realVerify(CConsolidatedError& error) {
    CIoctScsiMiniport::_realVerify(error);
    if (Error::IsError(error)) {
        return;
    }
    DWORD fieldCount = Platform::ReadLe32(outBuffer_ + OFFSET_FIELD_COUNT);
    // FieldCount comes from the driver, so the end of the descriptors is computed in 64 bits: a
    // count of 5 needs at least 84 returned bytes.
    if (OFFSET_DESCRIPTORS + 8ull * fieldCount > bytesReturned_) {
        rejectReply(error, nullptr);
        error.AddErrorMessage("Invalid DICTIONARY_FIELDS_DATA.FieldCount: %u, BytesReturned: %u",
                              static_cast<unsigned>(fieldCount), static_cast<unsigned>(bytesReturned_));
    }
}

void CIoctlDictionaryFields::_realReset(CConsolidatedError& error) {
    // A copy left in place would make GetDictionaryFieldsDataBuffer hand out the descriptors of
    // the earlier reply.
    releaseDescriptors();
    CIoctScsiMiniport::_realReset(error);
}

BYTE* CIoctlDictionaryFields::GetDictionaryFields() {
    return verifiedOutput("CIoctlDictionaryFields::GetDictionaryFields", ReplyVerification::EveryCall);
}

// Each call verifies the reply again, so reading both counts runs the check twice.
DWORD CIoctlDictionaryFields::GetInstanceCount() {
    return Platform::ReadLe32(GetDictionaryFields() + OFFSET_INSTANCE_COUNT);
}

DWORD CIoctlDictionaryFields::GetFieldCount() {
    return Platform::ReadLe32(GetDictionaryFields() + OFFSET_FIELD_COUNT);
}

const DictionaryFieldDescriptor* CIoctlDictionaryFields::GetDictionaryFieldsDataBuffer() {
    // Once a copy exists it is returned without another verification.
    if (descriptors_ == nullptr) {
        // Verified, so FieldCount descriptors lie inside the reply.
        const BYTE* reply = GetDictionaryFields();
        DWORD size = 8 * Platform::ReadLe32(reply + OFFSET_FIELD_COUNT);
        BYTE* copy = allocateCleared(size);
        if (copy == nullptr) {
            Error error;
            error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                            "Malloc returned null in CIoctlDictionaryFields::GetDictionaryFieldsDataBuffer");
            throw error;
        }
        std::memcpy(copy, reply + OFFSET_DESCRIPTORS, size);
        // Pointer and size are recorded together, after the copy is filled, so that the release
        // wipes exactly these bytes.
        descriptors_ = copy;
        descriptorsSize_ = size;
    }
    return reinterpret_cast<const DictionaryFieldDescriptor*>(descriptors_);
}
