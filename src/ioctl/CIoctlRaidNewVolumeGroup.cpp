#include "CIoctlRaidNewVolumeGroup.h"

CIoctlRaidNewVolumeGroup::CIoctlRaidNewVolumeGroup(HANDLE device)
    : CIoctlRaidGetSetConfig(device, GROUP, 0, 0, RaidConfig::WHOLE_RECORD, RaidConfig::DIRECTION_GET,
                             BUFFER_SIZE, DATA_LENGTH, RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

CIoctlRaidNewVolumeGroup::CIoctlRaidNewVolumeGroup(HANDLE device, RaidConfig::SetRequestTag)
    : CIoctlRaidGetSetConfig(device, GROUP, 0, 0, RaidConfig::WHOLE_RECORD, RaidConfig::DIRECTION_SET,
                             BUFFER_SIZE, DATA_LENGTH, 0) {}

CIoctlRaidNewVolumeGroup::~CIoctlRaidNewVolumeGroup() = default;

const DWORD* CIoctlRaidNewVolumeGroup::GetNewVolumeData() {
    return verifiedRecord("CIoctlRaidNewVolumeGroup::GetNewVolumeData");
}

DWORD CIoctlRaidNewVolumeGroup::GetSerialNumber(char* buffer, DWORD size) {
    // The text spans words 1 to 4, which is 4 * 4 = 16 bytes and equals NAME_SIZE.
    return copyRecordText("CIoctlRaidNewVolumeGroup::GetNewVolumeData", SerialNumber, NAME_SIZE, buffer,
                          size);
}

void CIoctlRaidNewVolumeGroup::_realVerify(CConsolidatedError& error) {
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidNewVolumeGroup::_realVerify, expected size: %d, actual: %d"},
        {SizeInMB, WordBound::AtMost, 0x40000000,
         "Invalid SizeInMB in CIoctlRaidNewVolumeGroup::_realVerify, expected max: %d actual: %d"},
        {StripSizeInKB, WordBound::AtMost, 128,
         "Invalid StripSizeInKB, in CIoctlRaidNewVolumeGroup::_realVerify, expected max: %d actual: %d"},
        {RaidLevel, WordBound::AtMost, 10,
         "Invalid RaidLevel in CIoctlRaidNewVolumeGroup::_realVerify, expected max: %d actual: %d"},
        {NumMemberDisks, WordBound::AtMost, 255,
         "Invalid NumMemberDisks in CIoctlRaidNewVolumeGroup::_realVerify, expected max: %d actual: %d"},
        {NumDomainsOrMirrors, WordBound::AtMost, 3,
         "Invalid NumDomainsOrMirrors in CIoctlRaidNewVolumeGroup::_realVerify, expected max: %d actual: %d"},
    };
    verifyRecord(error, bounds);
}
