// One-field writes of a RAID disk's record (group 3).
#pragma once

#include "CIoctlRaidDiskGroup.h"
#include "CIoctlRaidOneWordRequest.h"

// MemberCheckbox (field 199): the disk is chosen as a member of the volume being built.
class CIoctlRaidDisk_SetCheckbox : public CIoctlRaidOneWordRequest<CIoctlRaidDiskGroup> {
public:
    CIoctlRaidDisk_SetCheckbox(HANDLE device, DWORD diskOrdinal, BYTE checked);
    ~CIoctlRaidDisk_SetCheckbox() override;
};

// JdCheckbox (field 200): the disk is chosen as the journaling drive.
class CIoctlRaidDisk_SetJdCheckbox : public CIoctlRaidOneWordRequest<CIoctlRaidDiskGroup> {
public:
    CIoctlRaidDisk_SetJdCheckbox(HANDLE device, DWORD diskOrdinal, BYTE checked);
    ~CIoctlRaidDisk_SetJdCheckbox() override;
};

// SystemDisk (field 203).
class CIoctlRaidDisk_MarkAsSystem : public CIoctlRaidOneWordRequest<CIoctlRaidDiskGroup> {
public:
    CIoctlRaidDisk_MarkAsSystem(HANDLE device, DWORD diskOrdinal, DWORD systemDisk);
    ~CIoctlRaidDisk_MarkAsSystem() override;
};

// StagedAction (field 209): a DiskActionCode, 0 to clear.
class CIoctlRaidDisk_SetAction : public CIoctlRaidOneWordRequest<CIoctlRaidDiskGroup> {
public:
    CIoctlRaidDisk_SetAction(HANDLE device, DWORD diskOrdinal, DWORD actionCode);
    ~CIoctlRaidDisk_SetAction() override;
};
