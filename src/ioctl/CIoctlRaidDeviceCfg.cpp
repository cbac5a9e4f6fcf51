/*
 * Reads one volume's device configuration and also serves as the base for requests that write a
 * single field of it. The whole-record form verifies length, migration progress and size, while
 * the text getters copy serial numbers out of the record.
 */
#include "CIoctlRaidDeviceCfg.h"

namespace {
// Shared by the record getter and both text getters, so they all report under the same accessor
// name.
const char ACCESSOR[] = "CIoctlRaidDeviceCfg::GetRaidDeviceConfigData";
}

CIoctlRaidDeviceCfg::CIoctlRaidDeviceCfg(HANDLE device, DWORD volumeOrdinal)
    : CIoctlRaidGetSetConfig(device, GROUP, volumeOrdinal, 0, RaidConfig::WHOLE_RECORD,
                             RaidConfig::DIRECTION_GET, BUFFER_SIZE, DATA_LENGTH,
                             RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

// Buffer and data length come from the caller because the fields differ in size; the direction is
// fixed to set and no minimum reply is asked for.
CIoctlRaidDeviceCfg::CIoctlRaidDeviceCfg(HANDLE device, DWORD volumeOrdinal, DWORD fieldId, DWORD bufferSize,
                                         DWORD dataTransferLength)
    : CIoctlRaidGetSetConfig(device, GROUP, volumeOrdinal, 0, fieldId, RaidConfig::DIRECTION_SET, bufferSize,
                             dataTransferLength, 0) {}

CIoctlRaidDeviceCfg::~CIoctlRaidDeviceCfg() = default;

const DWORD* CIoctlRaidDeviceCfg::GetRaidDeviceConfigData() {
    return verifiedRecord(ACCESSOR);
}

DWORD CIoctlRaidDeviceCfg::GetDeviceSerialNumber(char* buffer) {
    return copyRecordText(ACCESSOR, DeviceSerialNumber, 16, buffer, 17);
}

// Words 39 to 43 are 20 bytes starting at byte 156; the 21st byte is for the terminator.
DWORD CIoctlRaidDeviceCfg::GetJournalingDriveSerial(char* buffer) {
    return copyRecordText(ACCESSOR, JournalingDriveSerial, 20, buffer, 21);
}

void CIoctlRaidDeviceCfg::_realVerify(CConsolidatedError& error) {
    // MigrPercent counts hundredths, so 10000 is 100 percent and 2550 is 25.5 percent.
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidDeviceCfg, expected size: %d, actual: %d"},
        {MigrPercent, WordBound::AtMost, 10000,
         "Invalid MigrPercent in CIoctlRaidDeviceCfg, expected max size: %d, actual: %d"},
        {SizeInMB, WordBound::AtMost, 0x40000000,
         "Invalid SizeInMB in CIoctlRaidDeviceCfg, expected max size: %d, actual: %d"},
    };
    verifyRecord(error, bounds);
}
