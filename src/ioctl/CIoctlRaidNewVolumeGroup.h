// Group 4: the new-volume record (48 bytes), the scratch record of a volume
// being built.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

class CIoctlRaidNewVolumeGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 4;
    static constexpr DWORD BUFFER_SIZE = 128;
    static constexpr DWORD DATA_LENGTH = 48;
    static constexpr DWORD NAME_SIZE = 16;

    enum Word : unsigned {
        GroupLength = 0,
        SerialNumber = 1, // words 1-4: the name of the volume to build
        SizeInMB = 5,
        StripSizeInKB = 6,
        RaidLevel = 7,
        NumMemberDisks = 8,
        NumDomainsOrMirrors = 9,
        RecoveryOption = 10,
        RwhPolicyCode = 11,
    };

    explicit CIoctlRaidNewVolumeGroup(HANDLE device);
    // Writes the whole record (the record setter).
    CIoctlRaidNewVolumeGroup(HANDLE device, RaidConfig::SetRequestTag);
    ~CIoctlRaidNewVolumeGroup() override;

    const DWORD* GetNewVolumeData();

    // The name: a null buffer asks for 17; 0 when size cannot hold it.
    DWORD GetSerialNumber(char* buffer, DWORD size);
    DWORD GetGroupLength() { return word(GroupLength); }
    DWORD GetSizeInMB() { return word(SizeInMB); }
    DWORD GetStripSizeInKB() { return word(StripSizeInKB); }
    DWORD GetRaidLevel() { return word(RaidLevel); }
    DWORD GetNumMemberDisks() { return word(NumMemberDisks); }
    DWORD GetNumDomainsOrMirrors() { return word(NumDomainsOrMirrors); }
    DWORD GetRecoveryOption() { return word(RecoveryOption); }
    DWORD GetRwhPolicyCode() { return word(RwhPolicyCode); }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidNewVolumeGroup::GetNewVolumeData", index); }
};
