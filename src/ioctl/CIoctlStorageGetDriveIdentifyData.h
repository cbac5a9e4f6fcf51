// Asks a drive for its ATA IDENTIFY DEVICE data through the storage stack: a
// 16-byte task-file command block followed by 17 zero bytes.
#pragma once

#include "CIoctl.h"

namespace StorageDriveIdentify {

// SMART_RCV_DRIVE_DATA: the disk driver's command that returns a data-in reply.
constexpr DWORD CONTROL_CODE = 0x0007C088;
constexpr DWORD COMMAND_BLOCK_SIZE = 16;
constexpr DWORD TRAILING_ZERO_BYTES = 17;
constexpr DWORD STRUCTURE_SIZE = COMMAND_BLOCK_SIZE + TRAILING_ZERO_BYTES; // 33
// Task-file order: features, sector count, LBA low, mid, high, device, command.
constexpr DWORD OFFSET_COMMAND = 6;
constexpr BYTE ATA_IDENTIFY_DEVICE = 0xEC;
// The identify data that follows the reply's own 16 bytes.
constexpr DWORD REPLY_SIZE = COMMAND_BLOCK_SIZE + 512;

} // namespace StorageDriveIdentify

class CIoctlStorageGetDriveIdentifyData : public CIoctl {
public:
    explicit CIoctlStorageGetDriveIdentifyData(HANDLE device,
                                               DWORD inBufferSize = StorageDriveIdentify::STRUCTURE_SIZE);
    ~CIoctlStorageGetDriveIdentifyData() override = default;

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
};
