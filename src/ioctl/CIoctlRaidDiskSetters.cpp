/*
 * Builds requests that write one word of a disk's record, and ties their field numbers to the
 * record's word positions at compile time. The constructors hand the value to the one-word
 * template, followed by the arguments of the disk group's set constructor. They differ only in the
 * field and the value.
 */
#include "CIoctlRaidDiskSetters.h"

#include "RaidFieldIds.h"

using Disk = CIoctlRaidDiskGroup;

// Word 12 is field 199 and word 22 is field 209, a constant distance of 187. Moving a word without
// its field number stops the build.
static_assert(FieldIdDiskCheckbox == FieldOf(FieldIdDiskBase, Disk::MemberCheckbox));
static_assert(FieldIdDiskJdCheckbox == FieldOf(FieldIdDiskBase, Disk::JdCheckbox));
static_assert(FieldIdDiskMarkAsSystem == FieldOf(FieldIdDiskBase, Disk::SystemDisk));
static_assert(FieldIdDiskAction == FieldOf(FieldIdDiskBase, Disk::StagedAction));

// Without the SET_REQUEST tag, the field number would be taken as the get constructor's
// dataTransferLength.
CIoctlRaidDisk_SetCheckbox::CIoctlRaidDisk_SetCheckbox(HANDLE device, DWORD diskOrdinal, BYTE checked)
    : CIoctlRaidOneWordRequest(checked, VerifyOnInvoke::Yes, device, diskOrdinal, FieldIdDiskCheckbox,
                               RaidConfig::SET_REQUEST) {}
CIoctlRaidDisk_SetCheckbox::~CIoctlRaidDisk_SetCheckbox() = default;

CIoctlRaidDisk_SetJdCheckbox::CIoctlRaidDisk_SetJdCheckbox(HANDLE device, DWORD diskOrdinal, BYTE checked)
    : CIoctlRaidOneWordRequest(checked, VerifyOnInvoke::Yes, device, diskOrdinal, FieldIdDiskJdCheckbox,
                               RaidConfig::SET_REQUEST) {}
CIoctlRaidDisk_SetJdCheckbox::~CIoctlRaidDisk_SetJdCheckbox() = default;

CIoctlRaidDisk_MarkAsSystem::CIoctlRaidDisk_MarkAsSystem(HANDLE device, DWORD diskOrdinal, DWORD systemDisk)
    : CIoctlRaidOneWordRequest(systemDisk, VerifyOnInvoke::Yes, device, diskOrdinal, FieldIdDiskMarkAsSystem,
                               RaidConfig::SET_REQUEST) {}
CIoctlRaidDisk_MarkAsSystem::~CIoctlRaidDisk_MarkAsSystem() = default;

CIoctlRaidDisk_SetAction::CIoctlRaidDisk_SetAction(HANDLE device, DWORD diskOrdinal, DWORD actionCode)
    : CIoctlRaidOneWordRequest(actionCode, VerifyOnInvoke::Yes, device, diskOrdinal, FieldIdDiskAction,
                               RaidConfig::SET_REQUEST) {}
CIoctlRaidDisk_SetAction::~CIoctlRaidDisk_SetAction() = default;
