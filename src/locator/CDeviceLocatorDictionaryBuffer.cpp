#include "CDeviceLocatorDictionaryBuffer.h"

#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "platform/Memory.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using Error = CConsolidatedError;

CDeviceLocatorDictionaryBuffer::CDeviceLocatorDictionaryBuffer(HANDLE device) : device_(device) {}

CDeviceLocatorDictionaryBuffer::~CDeviceLocatorDictionaryBuffer() {
    if (values_ != nullptr) {
        Platform::SecureWipe(values_, valuesSize_);
        std::free(values_);
    }
}

CConsolidatedError CDeviceLocatorDictionaryBuffer::Invoke(CConsolidatedError& error,
                                                          CIoctlDictionaryFields* fields) {
    if (fields == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_CODE, Error::GENERAL_ERROR_INVALID_VALUE,
                        "Cannot use null CIoctlDictionaryFields in CDeviceLocatorDictionaryBuffer::Invoke");
        return error;
    }
    // Only CConsolidatedError becomes the result; another exception, such as std::bad_alloc from
    // make_unique, passes on to the caller.
    try {
        fetch(error, *fields);
    } catch (const CConsolidatedError& thrown) {
        // A reply that fails its check, or a failed copy of the descriptors.
        error = thrown;
    }
    return error;
}

void CDeviceLocatorDictionaryBuffer::fetch(CConsolidatedError& error, CIoctlDictionaryFields& fields) {
    fieldCount_ = fields.GetFieldCount();
    entryCount_ = fields.GetInstanceCount();
    const DictionaryFieldDescriptor* descriptors = fields.GetDictionaryFieldsDataBuffer();
    std::uint64_t valueBytes = 0;
    for (DWORD index = 0; index < fieldCount_; ++index) {
        valueBytes += DictionaryFieldTable::ValueSize(descriptors[index].sizeCode);
    }
    // Counts that no real dictionary reaches are refused before anything is allocated.
    if (valueBytes > DictionaryValuesData::MAX_REQUEST_SIZE ||
        DictionaryValuesData::BufferSize(entryCount_, fieldCount_, static_cast<DWORD>(valueBytes)) >
            DictionaryValuesData::MAX_REQUEST_SIZE) {
        error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                       "Dictionary values do not fit in a request CDeviceLocatorDictionaryBuffer::Invoke");
        error.AddDebugInformation("InstanceCount = %u, FieldCount = %u, ValueBytes = %u",
                                  static_cast<unsigned>(entryCount_), static_cast<unsigned>(fieldCount_),
                                  static_cast<unsigned>(valueBytes));
        return;
    }
    valueBytesPerEntry_ = static_cast<DWORD>(valueBytes);

    auto request = std::make_unique<CIoctlDictionaryValues>(device_, true, fields.GetDictionaryId(),
                                                            entryCount_, fieldCount_, valueBytesPerEntry_);
    request->SetAutoVerify(true);
    request->setDictionaryFields(descriptors);
    Error sent = request->Invoke();
    if (Error::IsError(sent)) {
        error = sent;
        error.AddDebugInformation("Error on invoking DictionaryGetValues IOCTL for fields in "
                                  "CDeviceLocatorDictionaryBuffer::Invoke");
        return;
    }
    entryCount_ = request->GetInstanceCount();
    if (entryCount_ == 0) {
        // Without an instance there is nothing to read the controller's fields from.
        error.SetError(
            Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
            "Dictionary values reply without an instance in CDeviceLocatorDictionaryBuffer::Invoke");
        return;
    }
    // Only the instance records the (verified) reply holds are kept.
    DWORD offset = request->GetValuesOffset();
    auto size =
        static_cast<DWORD>(DictionaryValuesData::RecordSize(fieldCount_, valueBytesPerEntry_) * entryCount_);
    auto* copy = static_cast<BYTE*>(std::malloc(size == 0 ? 1 : size));
    if (copy == nullptr) {
        error.SetError(
            Error::GENERAL_ERROR_OUT_OF_MEMORY,
            "Could not create memory for Raidport values buffer in CDeviceLocatorDictionaryBuffer::Invoke");
        return;
    }
    std::memcpy(copy, request->GetOutBuffer() + offset, size);
    if (values_ != nullptr) {
        Platform::SecureWipe(values_, valuesSize_);
        std::free(values_);
    }
    values_ = copy;
    valuesSize_ = size;
}
