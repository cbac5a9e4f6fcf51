#include "CIoctlRaidGetVersion.h"

#include "platform/ByteOrder.h"

using Error = CConsolidatedError;
using namespace RaidGetVersion;

CIoctlRaidGetVersion::CIoctlRaidGetVersion(HANDLE device, DWORD versionKind)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_RAID, CONTROL_CODE, 0, BUFFER_SIZE, MINIMUM_REPLY),
      versionKind_(versionKind) {}

void CIoctlRaidGetVersion::_realFormatInputBuffer(CConsolidatedError& error) {
    if (!allocateInput(error, STRUCTURE_SIZE, "VER_BUF", "CIoctlRaidGetVersion::_realFormatInputBuffer")) {
        return;
    }
    legacyForm_ = directRaidIoctlMode.load();
    if (legacyForm_) {
        controlCode_ = CONTROL_CODE;
    } else {
        controlCode_ = ScsiMiniport::IOCTL_SCSI_MINIPORT;
        writeFrame(inBuffer_, PAYLOAD_LENGTH);
    }
    BYTE* verBuf = inBuffer_ + verBufOffset();
    Platform::WriteLe32(verBuf + OFFSET_KIND, versionKind_);
    Platform::WriteLe32(verBuf + OFFSET_BUFFER_LENGTH, BODY_SIZE);
}

void CIoctlRaidGetVersion::_realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                       ULONG_PTR context) {
    invokeWithLegacyFallback(error, asynchronous, event, context, ERROR_INVALID_PARAMETER);
}

void CIoctlRaidGetVersion::_realVerify(CConsolidatedError& error) {
    CIoctl::_realVerify(error);
    if (Error::IsError(error)) {
        return;
    }
    DWORD bufferLength = Platform::ReadLe32(outBuffer_ + verBufOffset() + OFFSET_BUFFER_LENGTH);
    if (bufferLength != BODY_SIZE) {
        error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, static_cast<const char*>(nullptr));
        error.AddErrorMessage("Invalid VER_BUF.BufLen, expected: %d, actual: %d", static_cast<int>(BODY_SIZE),
                              static_cast<int>(bufferLength));
        performed_.store(false);
    }
}

BYTE* CIoctlRaidGetVersion::GetRaidVer() {
    return verifiedOutput("CIoctlRaidGetVersion::GetRaidVer") + verBufOffset() + HEAD_SIZE;
}
