#include "CDeviceLocatorControllerDictionary.h"

#include "CDeviceLocatorDictionaryBuffer.h"
#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlSupportedDictionaries.h"
#include "platform/ByteOrder.h"
#include "platform/Memory.h"

#include <cstdlib>
#include <cstring>

using Error = CConsolidatedError;

namespace {

// Bytes in front of each value: a 4-byte field identifier and a 4-byte size code.
constexpr DWORD DESCRIPTOR_SIZE = 8;

// A failed request ends the kind test with the test's own code and message; the
// request's texts stay as debug lines before the test's own.
void failKindTest(CConsolidatedError& error, const CConsolidatedError& cause, const char* message,
                  const char* debug) {
    // Built completely before error is touched. The cause's message becomes a debug line, because
    // the message slot holds the caller's text.
    Error failure;
    failure.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, message);
    if (cause.HasErrorMessage()) {
        failure.AddDebugInformation(cause.ErrorMessageText().c_str());
    }
    if (cause.HasDebugInformation()) {
        failure.AddDebugInformation(cause.DebugInformationText().c_str());
    }
    failure.AddDebugInformation(debug);
    error.ReleaseStrings();
    error = failure;
}

} // namespace

CDeviceLocatorControllerDictionary::CDeviceLocatorControllerDictionary(HANDLE device) : device_(device) {}

CDeviceLocatorControllerDictionary::~CDeviceLocatorControllerDictionary() {
    delete supported_;
    delete fields_;
    release(pciConfiguration_);
    release(oromVersion_);
    release(driverVersion_);
}

// Wipes the bytes before freeing them and resets the copy to empty, so calling it again on the
// same copy does nothing more.
void CDeviceLocatorControllerDictionary::release(Copy& copy) {
    if (copy.buffer != nullptr) {
        Platform::SecureWipe(copy.buffer, copy.size);
        std::free(copy.buffer);
    }
    copy = Copy{};
}

// Replaces whatever the copy held and returns false when memory runs out, which leaves the copy
// empty.
bool CDeviceLocatorControllerDictionary::copyValue(Copy& copy, const BYTE* value, DWORD size) {
    release(copy);
    // At least one byte is requested, because malloc(0) may return null and an empty value would
    // then look like a failed allocation.
    copy.buffer = static_cast<BYTE*>(std::malloc(size == 0 ? 1 : size));
    if (copy.buffer == nullptr) {
        return false;
    }
    std::memcpy(copy.buffer, value, size);
    copy.size = size;
    return true;
}

// The buffer stays owned by this object and is valid until the same field is read again or the
// object is destroyed. Before the field has arrived the result is null with size 0. The size
// pointer is written without a check, so it must not be null; the next two getters work the same
// way.
const BYTE* CDeviceLocatorControllerDictionary::GetPciConfiguration(DWORD* size) const {
    *size = pciConfiguration_.size;
    return pciConfiguration_.buffer;
}

const BYTE* CDeviceLocatorControllerDictionary::GetOromVersion(DWORD* size) const {
    *size = oromVersion_.size;
    return oromVersion_.buffer;
}

const BYTE* CDeviceLocatorControllerDictionary::GetDriverVersion(DWORD* size) const {
    *size = driverVersion_.size;
    return driverVersion_.buffer;
}

// Gives the outcome twice, in the parameter and as the returned copy. Errors thrown by the reply
// getters are turned into the same form, so callers need not catch them.
CConsolidatedError CDeviceLocatorControllerDictionary::Invoke(CConsolidatedError& error) {
    try {
        readFields(error);
    } catch (const CConsolidatedError& thrown) {
        // A reply getter found the reply invalid.
        error = thrown;
    }
    return error;
}

void CDeviceLocatorControllerDictionary::readFields(CConsolidatedError& error) {
    delete supported_;
    supported_ = new CIoctlSupportedDictionaries(device_, true);
    supported_->SetAutoVerify(true);
    Error sent = supported_->Invoke();
    if (Error::IsError(sent)) {
        delete supported_;
        supported_ = nullptr;
        failKindTest(
            error, sent, "Could not get Raidport supported dictionaries",
            "Could not get Raidport supported dictionaries in CDeviceLocatorControllerDictionary::Invoke");
        return;
    }

    CDeviceLocatorDictionaryBuffer buffer(device_);
    if ((supported_->GetSupportedMask() & DICTIONARY_CONTROLLER) == 0) {
        error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, "Controller dictionary not supported");
    } else {
        delete fields_;
        fields_ =
            new CIoctlDictionaryFields(device_, true, DICTIONARY_CONTROLLER, supported_->GetMaxFieldCount());
        fields_->SetAutoVerify(true);
        sent = fields_->Invoke();
        if (Error::IsError(sent)) {
            failKindTest(error, sent, "Could not get raidport dictionary fields",
                         "Could not get raidport dictionary fields for controller in "
                         "CDeviceLocatorControllerDictionary::Invoke");
        }
    }
    if (Error::IsSuccessful(error)) {
        buffer.Invoke(error, fields_);
        if (Error::IsSuccessful(error) && buffer.GetValueBytesPerEntry() == 0) {
            error.SetError(
                Error::GENERAL_ERROR_INVALID_VALUE, "Size of Raidport data cannot be 0",
                "Received invalid data size for Raidport data inCDeviceLocatorControllerDictionary::Invoke");
        }
    }
    if (buffer.GetValues() == nullptr) {
        error.SetError(Error::GENERAL_ERROR_INVALID_VALUE, "RaidPortInstance is NULL");
    } else if (Error::IsSuccessful(error)) {
        walkValues(error, buffer.GetValues(), buffer.GetValuesSize(), buffer.GetFieldCount());
    }
    current_ = nullptr;
}

// Steps through records of an 8-byte descriptor followed by its value, whose length comes from the
// size code. The position never passes end, which keeps the subtractions from going negative
// before they are cast to an unsigned type. For a size of 20, a record with a 4-byte value takes
// bytes 0 to 11; the next descriptor fills bytes 12 to 19, and if it announces 4 more bytes, the
// walk stops with an error.
void CDeviceLocatorControllerDictionary::walkValues(CConsolidatedError& error, const BYTE* values, DWORD size,
                                                    DWORD fieldCount) {
    const BYTE* end = values + size;
    current_ = values;
    for (DWORD index = 0; index < fieldCount; ++index) {
        // The reply's own descriptors say how far each value reaches; none may pass the copy.
        if (static_cast<std::size_t>(end - current_) < DESCRIPTOR_SIZE) {
            error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                           "Dictionary value record passes the reply",
                           "Truncated value record in CDeviceLocatorControllerDictionary::Invoke");
            return;
        }
        std::uint32_t fieldId = Platform::ReadLe32(current_);
        DWORD valueSize = DictionaryFieldTable::ValueSize(Platform::ReadLe32(current_ + 4));
        const BYTE* value = current_ + DESCRIPTOR_SIZE;
        // Compares the size with the bytes left before the value is used, so takeField can read
        // all of valueSize.
        if (static_cast<std::size_t>(end - value) < valueSize) {
            error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                           "Dictionary value record passes the reply",
                           "Truncated value record in CDeviceLocatorControllerDictionary::Invoke");
            return;
        }
        // The high 16 bits name the dictionary: 0x434F0002 is taken as a controller field, while
        // 0x50480002 belongs to the PHY dictionary and is passed over. The position still moves on
        // for skipped records.
        if ((fieldId & DictionaryFields::PREFIX_MASK) == DictionaryFields::CONTROLLER_PREFIX) {
            takeField(error, fieldId, value, valueSize);
        }
        current_ = value + valueSize;
    }
}

void CDeviceLocatorControllerDictionary::takeField(CConsolidatedError& error, std::uint32_t fieldId,
                                                   const BYTE* value, DWORD size) {
    using namespace DictionaryFields;
    const struct {
        std::uint32_t id;
        Copy* copy;
        const char* message;
        const char* debug;
    } copied[] = {
        {PCI_CONFIGURATION, &pciConfiguration_,
         "Could not allocate memory for PCI configuration in controller dictionary",
         "Could not allocate memory for PCI configuration in CDeviceLocatorControllerDictionary::Invoke"},
        {OROM_VERSION, &oromVersion_, "Could not allocate memory for OROM version in controller dictionary",
         "Could not allocate memory for OROM version in CDeviceLocatorControllerDictionary::Invoke"},
        {DRIVER_VERSION, &driverVersion_,
         "Could not allocate memory for driver version in controller dictionary",
         "Could not allocate memory for driver version in CDeviceLocatorControllerDictionary::Invoke"}};
    for (const auto& field : copied) {
        if (field.id == fieldId && !copyValue(*field.copy, value, size)) {
            error.SetError(Error::GENERAL_ERROR_OUT_OF_MEMORY, field.message, field.debug);
        }
    }
    const struct {
        std::uint32_t id;
        DWORD size;
        const char* debug;
    } sized[] = {{CONTROLLER_TYPE, 1,
                  "Invalid FieldSize for CONTROLLER_TYPE in CDeviceLocatorControllerDictionary::Invoke"},
                 {CONTROLLER_HW_XOR, 4,
                  "Invalid FieldSize for CONTROLLER_HW_XOR in CDeviceLocatorControllerDictionary::Invoke"},
                 {CONTROLLER_PREBOOT_DRIVER_TYPE, 1,
                  "Invalid FieldSize for CONTROLLER_PREBOOT_DRIVER_TYPE in "
                  "CDeviceLocatorControllerDictionary::Invoke"}};
    for (const auto& field : sized) {
        if (field.id != fieldId) {
            continue;
        }
        if (size != field.size) {
            error.SetError(Error::GENERAL_ERROR_INVALID_VALUE, "Invalid Field Size", field.debug);
        } else if (fieldId == CONTROLLER_TYPE) {
            controllerType_ = value[0];
        } else if (fieldId == CONTROLLER_HW_XOR) {
            hardwareXor_ = Platform::ReadLe32(value);
        } else {
            prebootDriverType_ = value[0];
        }
    }
}
