#include "CIoctlScsiMpIdentify.h"

using namespace ScsiMpIdentify;

CIoctlScsiMpIdentify::CIoctlScsiMpIdentify(HANDLE device, DWORD requestParameter)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_RAID, CONTROL_CODE, requestParameter, BUFFER_SIZE,
                        ScsiMiniport::HEADER_SIZE) {}

void CIoctlScsiMpIdentify::_realFormatInputBuffer(CConsolidatedError& error) {
    CIoctl::_realFormatInputBuffer(error);
    if (CConsolidatedError::IsError(error) || inBuffer_ == nullptr) {
        return;
    }
    writeFrame(inBuffer_, PAYLOAD_LENGTH);
}
