#include "CIoctlRaidVolume_SetAction.h"

#include "RaidFieldIds.h"

static_assert(FieldIdVolumeAction == FieldOf(FieldIdVolumeBase, CIoctlRaidVolumeGroup::StagedAction));

CIoctlRaidVolume_SetAction::CIoctlRaidVolume_SetAction(HANDLE device, DWORD volumeOrdinal, DWORD actionCode)
    : CIoctlRaidOneWordRequest(actionCode, true, device, volumeOrdinal, FieldIdVolumeAction) {}

CIoctlRaidVolume_SetAction::~CIoctlRaidVolume_SetAction() = default;
