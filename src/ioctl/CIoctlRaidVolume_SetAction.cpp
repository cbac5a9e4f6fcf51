/*
 * Sends an action code as the one word of a field write, using the volume group for addressing and
 * the one-word request for the data and the reply check.
 */
#include "CIoctlRaidVolume_SetAction.h"

#include "RaidFieldIds.h"

// Ties the literal field number to the record layout: 119 + 22 = 141. Moving StagedAction or
// changing the base stops the build instead of writing another field.
static_assert(FieldIdVolumeAction == FieldOf(FieldIdVolumeBase, CIoctlRaidVolumeGroup::StagedAction));

CIoctlRaidVolume_SetAction::CIoctlRaidVolume_SetAction(HANDLE device, DWORD volumeOrdinal, DWORD actionCode)
    : CIoctlRaidOneWordRequest(actionCode, VerifyOnInvoke::Yes, device, volumeOrdinal, FieldIdVolumeAction) {}

CIoctlRaidVolume_SetAction::~CIoctlRaidVolume_SetAction() = default;
