/*
 * Requests a version record and returns its 38-byte body once the reply has been checked.
 * Formatting chooses the framed or direct layout, and legacyForm_ carries that choice to
 * verification and to the accessor. The driver's reply must repeat the body length that the
 * request wrote.
 */
#include "CIoctlRaidGetVersion.h"

#include "platform/ByteOrder.h"

using Error = CConsolidatedError;
using namespace RaidGetVersion;

CIoctlRaidGetVersion::CIoctlRaidGetVersion(HANDLE device, DWORD versionKind)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_RAID, CONTROL_CODE, 0, BUFFER_SIZE, MINIMUM_REPLY),
      versionKind_(versionKind) {}

void CIoctlRaidGetVersion::_realFormatInputBuffer(CConsolidatedError& error) {
    // The texts name the structure's size; the input must also hold what is written.
    bool legacy = directRaidIoctlMode.load();
    // The switch is read once into a local, so size and layout agree even if another thread
    // changes it. The request writes 28 + 8 = 36 bytes framed, or 8 direct, which the structure
    // size raises to 9.
    DWORD written = (legacy ? 0 : ScsiMiniport::HEADER_SIZE) + HEAD_SIZE;
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(VER_BUF) CIoctlRaidGetVersion::_realFormatInputBuffer",
        ", sizeof(VER_BUF)= ", "malloc returned null in CIoctlRaidGetVersion::_realFormatInputBuffer"};
    if (!allocateInput(error, written > STRUCTURE_SIZE ? written : STRUCTURE_SIZE, texts)) {
        return;
    }
    // Set before verBufOffset() is used below, which depends on it, and only once the input is
    // allocated.
    legacyForm_ = legacy;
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
    // Calling the plain base check skips the frame. The output must then hold 74 bytes framed or
    // 46 direct before the length is read.
    CIoctl::_realVerify(error);
    if (Error::IsError(error) ||
        !outputHolds(error, verBufOffset() + HEAD_SIZE + BODY_SIZE, "CIoctlRaidGetVersion::_realVerify")) {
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

// The result points into this object's output buffer, at byte 36 framed or 8 direct, so the major
// version is at byte 42 or 14.
BYTE* CIoctlRaidGetVersion::GetRaidVer() {
    return verifiedOutput("CIoctlRaidGetVersion::GetRaidVer") + verBufOffset() + HEAD_SIZE;
}
