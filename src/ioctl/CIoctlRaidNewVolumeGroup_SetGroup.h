// Writes the whole new-volume record (group 4): the name and seven words of the
// volume to build.
#pragma once

#include "CIoctlRaidNewVolumeGroup.h"
#include "RaidVolumeNameValue.h"

class CIoctlRaidNewVolumeGroup_SetGroup : public CIoctlRaidNewVolumeGroup {
public:
    explicit CIoctlRaidNewVolumeGroup_SetGroup(HANDLE device);
    ~CIoctlRaidNewVolumeGroup_SetGroup() override;

    // Stores the record to write; call before Invoke. Throws CConsolidatedError by
    // value (the lock, the volume-name rule, the allocation) and leaves the request
    // unlocked.
    void ValuesToSet(const char* name, DWORD nameLength, DWORD sizeInMB, DWORD stripSizeInKB, DWORD raidLevel,
                     DWORD numMemberDisks, DWORD numDomainsOrMirrors, DWORD recoveryOption,
                     DWORD rwhPolicyCode);

protected:
    // Reply checks of the request only: a write's reply carries no record.
    void _realVerify(CConsolidatedError& error) override;
    // Writes the 48-byte record; throws 0xA003013C when no name is held.
    void _realFormatSetData(CConsolidatedError& error, BYTE* data, DWORD dataTransferLength) override;

private:
    RaidVolumeNameValue name_;
    DWORD sizeInMB_ = 0;
    DWORD stripSizeInKB_ = 0;
    DWORD raidLevel_ = 0;
    DWORD numMemberDisks_ = 0;
    DWORD numDomainsOrMirrors_ = 0;
    DWORD recoveryOption_ = 0;
    DWORD rwhPolicyCode_ = 0;
};
