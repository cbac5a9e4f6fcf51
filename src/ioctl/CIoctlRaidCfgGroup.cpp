/*
 * Reads the controller's RAID configuration, either as a whole verified record or as the base of a
 * request for one field. Both forms use ordinal and index 0, as this group has a single record.
 */
#include "CIoctlRaidCfgGroup.h"

CIoctlRaidCfgGroup::CIoctlRaidCfgGroup(HANDLE device)
    : CIoctlRaidGetSetConfig(device, GROUP, 0, 0, RaidConfig::WHOLE_RECORD, RaidConfig::DIRECTION_GET,
                             BUFFER_SIZE, DATA_LENGTH, RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

// The one-field form asks for no minimum reply, while the whole-record form demands enough for all
// 220 bytes.
CIoctlRaidCfgGroup::CIoctlRaidCfgGroup(HANDLE device, DWORD fieldId, DWORD direction)
    : CIoctlRaidGetSetConfig(device, GROUP, 0, 0, fieldId, direction, RaidConfig::ONE_FIELD_BUFFER_SIZE,
                             RaidConfig::ONE_FIELD_DATA_LENGTH, 0) {}

CIoctlRaidCfgGroup::~CIoctlRaidCfgGroup() = default;

const DWORD* CIoctlRaidCfgGroup::GetRaidConfigData() {
    return verifiedRecord("CIoctlRaidCfgGroup::GetRaidConfigData");
}

void CIoctlRaidCfgGroup::_realVerify(CConsolidatedError& error) {
    // The two action counters are signed values held in unsigned words: 0xFFFFFFFF reads as -1 and
    // is refused. Their limit of 0 is matched by messages with a single number. A count of 24 RAID
    // devices passes, 25 does not.
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidCfgGroup, expected size: %d, actual: %d"},
        {NumRaidDevs, WordBound::AtMost, 24,
         "Invalid NumRaidDevs in CIoctlRaidCfgGroup, expected max: %d, reported: %d"},
        {NumDisks, WordBound::AtMost, 1024,
         "Invalid NumDisks in CIoctlRaidCfgGroup, expected max: %d, reported: %d"},
        {NumArrays, WordBound::AtMost, 12,
         "Invalid NumArrays in CIoctlRaidCfgGroup, expected max: %d, reported: %d"},
        {NumVolActionsInProgress, WordBound::NotNegative, 0,
         "Negative NumVolActionsInProgress in CIoctlRaidCfgGroup, reported: %d"},
        {NumDiskActionsInProgress, WordBound::NotNegative, 0,
         "Negatvie NumDiskActionsInProgress in CIoctlRaidCfgGroup, reported: %d"},
    };
    verifyRecord(error, bounds);
}
