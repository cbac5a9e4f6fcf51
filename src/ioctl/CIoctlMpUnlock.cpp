#include "CIoctlMpUnlock.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

using Error = CConsolidatedError;
using namespace MpUnlock;

CIoctlMpDiskUnlock::CIoctlMpDiskUnlock(HANDLE device, DWORD masterFlag, DWORD requestParameter)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_MINIPORT, CONTROL_CODE, requestParameter,
                        STRUCTURE_SIZE, MINIMUM_REPLY),
      masterFlag_(masterFlag) {}

CIoctlMpDiskUnlock::~CIoctlMpDiskUnlock() {
    releaseWiped(password_, PASSWORD_SIZE);
}

void CIoctlMpDiskUnlock::ValueToSet(const void* password, std::size_t size) {
    // The old password is wiped before the new allocation, so if that fails password_ stays null
    // and formatting reports a missing password.
    releaseWiped(password_, PASSWORD_SIZE);
    password_ = allocateCleared(PASSWORD_SIZE);
    if (password_ == nullptr) {
        Error error;
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        "Malloc returned null in CIoctlMpDiskUnlock::ValueToSet");
        throw error;
    }
    // A null password still leaves the cleared 32-byte buffer in place, which counts as set. With
    // a size of 8, 8 bytes are copied and 24 stay zero; a size of 40 is cut to 32.
    if (password != nullptr) {
        std::memcpy(password_, password, std::min<std::size_t>(size, PASSWORD_SIZE));
    }
}

void CIoctlMpDiskUnlock::_realFormatInputBuffer(CConsolidatedError& error) {
    if (password_ == nullptr) {
        error.SetError(Error::GENERAL_ERROR_NULL_PARAMETER, static_cast<const char*>(nullptr));
        error.AddDebugInformation("Password for this action is not set");
        return;
    }
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(SECURITY_UNLOCK) "
        "CIoctlMpDiskUnlock::_realFormatInputBuffer",
        ", sizeof(SECURITY_UNLOCK)= ", "malloc returned null in CIoctlMpDiskUnlock::_realFormatInputBuffer"};
    if (!allocateInput(error, texts)) {
        return;
    }
    writeFrame(inBuffer_, PAYLOAD_LENGTH);
    std::memcpy(inBuffer_ + OFFSET_PASSWORD, password_, PASSWORD_SIZE);
    Platform::WriteLe32(inBuffer_ + OFFSET_MASTER_FLAG, masterFlag_);
    Platform::WriteLe32(inBuffer_ + OFFSET_UNLOCK_STATUS, 0);
}

DWORD CIoctlMpDiskUnlock::GetUnlockStatus() {
    return Platform::ReadLe32(
        verifiedOutput("CIoctlMpDiskUnlock::GetUnlockStatus", ReplyVerification::EveryCall) +
        OFFSET_UNLOCK_STATUS);
}
