/*
 * Requests the information record of one volume by its ordinal and verifies it before any word is
 * handed out.
 */
#include "CIoctlRaidDeviceInfo.h"

CIoctlRaidDeviceInfo::CIoctlRaidDeviceInfo(HANDLE device, DWORD volumeOrdinal)
    : CIoctlRaidGetSetConfig(device, GROUP, volumeOrdinal, 0, RaidConfig::WHOLE_RECORD,
                             RaidConfig::DIRECTION_GET, BUFFER_SIZE, DATA_LENGTH,
                             RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

CIoctlRaidDeviceInfo::~CIoctlRaidDeviceInfo() = default;

const DWORD* CIoctlRaidDeviceInfo::GetRaidDeviceInfoData() {
    return verifiedRecord("CIoctlRaidDeviceInfo::GetRaidDeviceInfoData");
}

void CIoctlRaidDeviceInfo::_realVerify(CConsolidatedError& error) {
    // The length must be at least 24 and BlockSize at most 0x1FFFFFFF. DeviceFlags is a bit set
    // and has no bound, so unknown bits do not fail the reply.
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidDeviceInfo, expected size: %d, actual: %d"},
        {BlockSize, WordBound::AtMost, 0x1FFFFFFF,
         "Invalid BlockSize in CIoctlRaidDeviceInfo, expected max size: %d, actual: %d"},
    };
    verifyRecord(error, bounds);
}
