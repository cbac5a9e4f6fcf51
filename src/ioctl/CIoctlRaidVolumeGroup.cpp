/*
 * Requests the record of one volume, or writes one field of it, with the volume ordinal choosing
 * the record. The read constructor asks for the whole record, which _realVerify checks against the
 * bounds table before the getters use it. The field constructor sends a single value and sets the
 * minimum reply to 0; derived one-word setters use it and replace the bounds check with the
 * request's own checks.
 */
#include "CIoctlRaidVolumeGroup.h"

CIoctlRaidVolumeGroup::CIoctlRaidVolumeGroup(HANDLE device, DWORD volumeOrdinal)
    : CIoctlRaidGetSetConfig(device, GROUP, volumeOrdinal, 0, RaidConfig::WHOLE_RECORD,
                             RaidConfig::DIRECTION_GET, BUFFER_SIZE, DATA_LENGTH,
                             RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

CIoctlRaidVolumeGroup::CIoctlRaidVolumeGroup(HANDLE device, DWORD volumeOrdinal, DWORD fieldId)
    : CIoctlRaidGetSetConfig(device, GROUP, volumeOrdinal, 0, fieldId, RaidConfig::DIRECTION_SET,
                             RaidConfig::ONE_FIELD_BUFFER_SIZE, RaidConfig::ONE_FIELD_DATA_LENGTH, 0) {}

CIoctlRaidVolumeGroup::~CIoctlRaidVolumeGroup() = default;

const DWORD* CIoctlRaidVolumeGroup::GetRaidVolumeData() {
    return verifiedRecord("CIoctlRaidVolumeGroup::GetRaidVolumeData");
}

DWORD CIoctlRaidVolumeGroup::GetSerialNumber(char* buffer, DWORD size) {
    return copyRecordText("CIoctlRaidVolumeGroup::GetRaidVolumeData", SerialNumber, NAME_SIZE, buffer, size);
}

void CIoctlRaidVolumeGroup::_realVerify(CConsolidatedError& error) {
    // One row stands for one checked word: its index, the kind of check, the limit and the
    // message. RaidLevel is checked by kind and not against a number, so its limit is 0 and its
    // message has a place for the actual value only. The limits are this group's own:
    // StripSizeInKB may reach 1024 here but 128 in group 4, and NumDomainsOrMirrors 255 instead of
    // 3.
    static const WordBound bounds[] = {
        {GroupLength, WordBound::AtLeast, DATA_LENGTH,
         "Invalid GroupLength in CIoctlRaidVolumeGroup, expected size: %d, actual: %d"},
        {RaidLevel, WordBound::ValidRaidLevel, 0, "Invalid RaidLevel in CIoctlRaidVolumeGroup actual: %d"},
        {BytesPerBlock, WordBound::AtMost, 102400,
         "Invalid BytesPerBlock in CIoctlRaidVolumeGroup, expected size: %d, actual: %d"},
        {SizeInMB, WordBound::AtMost, 0x40000000,
         "Invalid SizeInMB in CIoctlRaidVolumeGroup, expected size: %d, actual: %d"},
        {StripSizeInKB, WordBound::AtMost, 1024,
         "Invalid StripSizeInKB in CIoctlRaidVolumeGroup, expected max size: %d, actual: %d"},
        {NumMemberDisks, WordBound::AtMost, 255,
         "Invalid NumMemberDisks in CIoctlRaidVolumeGroup, expected max size: %d, actual: %d"},
        {NumDomainsOrMirrors, WordBound::AtMost, 255,
         "Invalid NumDomainsOrMirrors in CIoctlRaidVolumeGroup, expected max size: %d, actual: %d"},
        {ArrayOrd, WordBound::AtMost, 12,
         "Invalid ArrayOrd in CIoctlRaidVolumeGroup, expected max size: %d, actual: %d"},
        {BytesPerPhysBlock, WordBound::AtMost, 0x100000,
         "Invalid BytesPerPhysBlock in CIoctlRaidVolumeGroup, expected max size: %d, actual: %d"},
        {VolumeRpm, WordBound::AtMost, 100000,
         "Invalid VolumeRpm in CIoctlRaidVolumeGroup, expected max size: %d, actual: %d"},
    };
    verifyRecord(error, bounds);
}
