#include "CIoctlRaidArrayGroup.h"

CIoctlRaidArrayGroup::CIoctlRaidArrayGroup(HANDLE device, DWORD arrayOrdinal)
    : CIoctlRaidGetSetConfig(device, GROUP, arrayOrdinal, 0, RaidConfig::WHOLE_RECORD,
                             RaidConfig::DIRECTION_GET, BUFFER_SIZE, DATA_LENGTH,
                             RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

CIoctlRaidArrayGroup::~CIoctlRaidArrayGroup() = default;

const DWORD* CIoctlRaidArrayGroup::GetRaidArrayData() {
    return verifiedRecord("CIoctlRaidArrayGroup::GetRaidArrayData");
}

void CIoctlRaidArrayGroup::_realVerify(CConsolidatedError& error) {
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidArrayGroup::_realVerify, expected size: %d, actual: %d"},
        {NumDisks, WordBound::AtMost, 1024,
         "Invalid NumDisks in CIoctlRaidArrayGroup::_realVerify, expected max: %d actual: %d"},
        {NumRaidDevs, WordBound::AtMost, 1024,
         "Invalid NumRaidDevs, in CIoctlRaidArrayGroup::_realVerify, expected max: %d actual: %d"},
        {FreeMB, WordBound::AtMost, 0x40000000,
         "Invalid FreeMB in CIoctlRaidArrayGroup::_realVerify, expected max: %d actual: %d"},
        {TotalMB, WordBound::AtMost, 0x40000000,
         "Invalid TotalMB in CIoctlRaidArrayGroup::_realVerify, expected max: %d actual: %d"},
    };
    verifyRecord(error, bounds);
}
