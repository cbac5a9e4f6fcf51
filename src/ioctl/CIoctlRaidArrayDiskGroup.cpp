/*
 * Reads the record of one array member, chosen by array ordinal and member index, and checks its
 * length before handing out data.
 */
#include "CIoctlRaidArrayDiskGroup.h"

CIoctlRaidArrayDiskGroup::CIoctlRaidArrayDiskGroup(HANDLE device, DWORD arrayOrdinal, DWORD memberIndex)
    : CIoctlRaidGetSetConfig(device, GROUP, arrayOrdinal, memberIndex, RaidConfig::WHOLE_RECORD,
                             RaidConfig::DIRECTION_GET, BUFFER_SIZE, DATA_LENGTH,
                             RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

CIoctlRaidArrayDiskGroup::~CIoctlRaidArrayDiskGroup() = default;

const DWORD* CIoctlRaidArrayDiskGroup::GetRaidArrayDiskData() {
    return verifiedRecord("CIoctlRaidArrayDiskGroup::GetRaidArrayDiskData");
}

// Copies words 1 to 4, which are bytes 4 to 19 of the record; the 17th byte of the caller's buffer
// leaves room for the terminator.
DWORD CIoctlRaidArrayDiskGroup::GetSerialNumber(char* buffer) {
    return copyRecordText("CIoctlRaidArrayDiskGroup::GetRaidArrayDiskData", SerialNumber, 16, buffer, 17);
}

// The length is a lower bound: a record reporting 24 bytes passes, one reporting 16 is rejected.
void CIoctlRaidArrayDiskGroup::_realVerify(CConsolidatedError& error) {
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidArrayDiskGroup::_realVerify, expected size: %d, actual: %d"},
    };
    verifyRecord(error, bounds);
}
