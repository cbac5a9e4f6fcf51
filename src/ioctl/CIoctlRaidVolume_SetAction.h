// Stages a volume action: StagedAction of the volume's record (field 141).
#pragma once

#include "CIoctlRaidOneWordRequest.h"
#include "CIoctlRaidVolumeGroup.h"

class CIoctlRaidVolume_SetAction : public CIoctlRaidOneWordRequest<CIoctlRaidVolumeGroup> {
public:
    // actionCode: a VolumeActionCode, 0 to clear.
    CIoctlRaidVolume_SetAction(HANDLE device, DWORD volumeOrdinal, DWORD actionCode);
    ~CIoctlRaidVolume_SetAction() override;
};
