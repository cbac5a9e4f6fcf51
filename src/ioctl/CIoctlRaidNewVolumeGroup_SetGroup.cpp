/*
 * Builds the group 4 record that a write request sends. ValuesToSet stores the name and seven
 * words under the request lock, and _realFormatSetData later lays them out as little-endian words
 * in the data area. ValuesToSet has to come before the request is formatted, because formatting
 * throws when no name is held.
 */
#include "CIoctlRaidNewVolumeGroup_SetGroup.h"

#include "platform/ByteOrder.h"

#include <cstring>

CIoctlRaidNewVolumeGroup_SetGroup::CIoctlRaidNewVolumeGroup_SetGroup(HANDLE device)
    : CIoctlRaidNewVolumeGroup(device, RaidConfig::SET_REQUEST), name_(&allocateCleared, &releaseWiped) {
    SetAutoVerify(true);
}

CIoctlRaidNewVolumeGroup_SetGroup::~CIoctlRaidNewVolumeGroup_SetGroup() = default;

void CIoctlRaidNewVolumeGroup_SetGroup::ValuesToSet(const char* name, DWORD nameLength, DWORD sizeInMB,
                                                    DWORD stripSizeInKB, DWORD raidLevel,
                                                    DWORD numMemberDisks, DWORD numDomainsOrMirrors,
                                                    DWORD recoveryOption, DWORD rwhPolicyCode) {
    const char method[] = "CIoctlRaidNewVolumeGroup_SetGroup::ValuesToSet";
    // The name goes first because it is the step that can throw: a rejected name leaves the old
    // name and all seven words unchanged. If the allocation fails instead, no name is held
    // afterwards and formatting throws.
    WithRequestLock(*this, method, [&] {
        name_.Assign(name, nameLength, method);
        sizeInMB_ = sizeInMB;
        stripSizeInKB_ = stripSizeInKB;
        raidLevel_ = raidLevel;
        numMemberDisks_ = numMemberDisks;
        numDomainsOrMirrors_ = numDomainsOrMirrors;
        recoveryOption_ = recoveryOption;
        rwhPolicyCode_ = rwhPolicyCode;
    });
}

void CIoctlRaidNewVolumeGroup_SetGroup::_realVerify(CConsolidatedError& error) {
    // Skips the parent's _realVerify on purpose: its bounds would demand a GroupLength of at least
    // 48 from a reply that holds no record.
    CIoctlRaidGetSetConfig::_realVerify(error);
}

void CIoctlRaidNewVolumeGroup_SetGroup::_realFormatSetData(CConsolidatedError&, BYTE* data,
                                                           DWORD dataTransferLength) {
    if (!name_.IsSet()) {
        CConsolidatedError error;
        error.SetError(CConsolidatedError::IOCTL_ERROR_RAID_VALUE_NOT_SET,
                       "_serialNumber is null inCIoctlRaidNewVolumeGroup_SetGroup::_realFormatSetData");
        throw error;
    }
    // Shorter data areas are left untouched, since the writes below reach up to byte 48.
    if (dataTransferLength < DATA_LENGTH) {
        return;
    }
    Platform::WriteLe32(data + GroupLength * 4, DATA_LENGTH);
    std::memcpy(data + SerialNumber * 4, name_.Data(), NAME_SIZE);
    // The order must follow the Word enum from SizeInMB to RwhPolicyCode, because the loop derives
    // each position from the index. For i = 0 it writes at byte 5 * 4 = 20, and for i = 6 at byte
    // 11 * 4 = 44.
    const DWORD words[] = {sizeInMB_,       stripSizeInKB_, raidLevel_, numMemberDisks_, numDomainsOrMirrors_,
                           recoveryOption_, rwhPolicyCode_};
    for (unsigned i = 0; i < 7; ++i) {
        Platform::WriteLe32(data + (SizeInMB + i) * 4, words[i]);
    }
}
