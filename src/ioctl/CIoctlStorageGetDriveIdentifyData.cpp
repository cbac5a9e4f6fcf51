#include "CIoctlStorageGetDriveIdentifyData.h"

using namespace StorageDriveIdentify;

CIoctlStorageGetDriveIdentifyData::CIoctlStorageGetDriveIdentifyData(HANDLE device, DWORD inBufferSize)
    : CIoctl(device, CONTROL_CODE, inBufferSize, REPLY_SIZE, 0) {}

void CIoctlStorageGetDriveIdentifyData::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr RequestInputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(ATA_COMMAND_BLOCK) + 17 "
        "CIoctlStorageGetDriveIdentifyData::_realFormatInputBuffer",
        ", sizeof(ATA_COMMAND_BLOCK) + 17= ",
        "malloc returned null in CIoctlStorageGetDriveIdentifyData::_realFormatInputBuffer"};
    if (!allocateInput(error, texts)) {
        return;
    }
    inBuffer_[OFFSET_COMMAND] = ATA_IDENTIFY_DEVICE;
}
