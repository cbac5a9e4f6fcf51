/*
 * Asks the RAID driver for an NVMe disk's link capabilities and exposes the word at byte 28 of the
 * verified reply.
 */
#include "CIoctlNvmeLinkCapabilities.h"

using Error = CConsolidatedError;
using namespace NvmeLinkCapabilities;

GetNVMeLinkCapabilities::GetNVMeLinkCapabilities(HANDLE device, DWORD requestParameter)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_RAID, CONTROL_CODE, requestParameter, BUFFER_SIZE,
                        MINIMUM_REPLY) {}

void GetNVMeLinkCapabilities::_realFormatInputBuffer(CConsolidatedError& error) {
    // The base call provides inBuffer_, so it has to come before writeFrame; both an error and a
    // null buffer end the formatting here.
    CIoctl::_realFormatInputBuffer(error);
    if (Error::IsError(error) || inBuffer_ == nullptr) {
        return;
    }
    writeFrame(inBuffer_, PAYLOAD_LENGTH);
}

// The pointer refers into the reply, not to a copy. The word fills bytes 28 to 31, the end of the
// 32-byte minimum reply.
DWORD* GetNVMeLinkCapabilities::GetLinkCapabilities() {
    return reinterpret_cast<DWORD*>(verifiedOutput("GetNVMeLinkCapabilities::GetLinkCapabilities") +
                                    OFFSET_CAPABILITIES);
}
