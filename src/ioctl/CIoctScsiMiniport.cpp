#include "CIoctScsiMiniport.h"

#include "platform/ByteOrder.h"

#include <cstring>

using Error = CConsolidatedError;

CIoctScsiMiniport::CIoctScsiMiniport(HANDLE device, const char* signature, DWORD controlCode,
                                     DWORD requestParameter, DWORD bufferSize, DWORD minimumReply)
    : CIoctl(device, ScsiMiniport::IOCTL_SCSI_MINIPORT, bufferSize, bufferSize, minimumReply),
      miniportControlCode_(controlCode), requestParameter_(requestParameter), bufferSize_(bufferSize) {
    // The field is cleared first, so a signature shorter than 8 characters is padded with zeros;
    // strnlen stops at 8, so a longer one is cut.
    std::memset(signature_, 0, sizeof signature_);
    if (signature != nullptr) {
        std::memcpy(signature_, signature, strnlen(signature, sizeof signature_));
    }
}

void ScsiMiniport::WriteHeader(BYTE* buffer, DWORD headerLength, const char* signature, DWORD timeout,
                               DWORD controlCode, DWORD returnCode, DWORD length) {
    Platform::WriteLe32(buffer + OFFSET_HEADER_LENGTH, headerLength);
    std::memcpy(buffer + OFFSET_SIGNATURE, signature, SIGNATURE_SIZE);
    Platform::WriteLe32(buffer + OFFSET_TIMEOUT, timeout);
    Platform::WriteLe32(buffer + OFFSET_CONTROL_CODE, controlCode);
    Platform::WriteLe32(buffer + OFFSET_RETURN_CODE, returnCode);
    Platform::WriteLe32(buffer + OFFSET_LENGTH, length);
}

void CIoctScsiMiniport::writeFrame(BYTE* buffer, DWORD payloadLength) const {
    ScsiMiniport::WriteHeader(buffer, headerLength_, signature_, timeout_, miniportControlCode_,
                              requestParameter_, payloadLength);
}

void CIoctScsiMiniport::_realVerify(CConsolidatedError& error) {
    CIoctl::_realVerify(error);
    if (Error::IsError(error)) {
        return;
    }
    // The header is read from the output buffer, which must be able to hold one.
    if (!outputHolds(error, ScsiMiniport::HEADER_SIZE, "CIoctScsiMiniport::_realVerify")) {
        return;
    }
    DWORD headerLength = Platform::ReadLe32(outBuffer_ + ScsiMiniport::OFFSET_HEADER_LENGTH);
    if (headerLength != ScsiMiniport::HEADER_SIZE) {
        error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, static_cast<const char*>(nullptr));
        error.AddErrorMessage("Invalid SRB_IO_CONTROL.HeaderLength, expected: %d, actual: %d",
                              static_cast<int>(ScsiMiniport::HEADER_SIZE), static_cast<int>(headerLength));
        // The base check has already set performed_, so it must be taken back here; otherwise
        // verifiedOutput would hand out the rejected reply.
        performed_.store(false);
        return;
    }
    DWORD returnCode = Platform::ReadLe32(outBuffer_ + ScsiMiniport::OFFSET_RETURN_CODE);
    // With the default expectation of 0xFFFFFFFF, a reply with 0 is refused as "ReturnCode: 0".
    if (checkReturnCode_ && returnCode != expectedReturnCode_) {
        error.SetError(Error::DRIVER_ERROR_SRB_RETURN_CODE, static_cast<const char*>(nullptr));
        error.AddErrorMessage("ReturnCode: %d", static_cast<int>(returnCode));
        performed_.store(false);
    }
}
