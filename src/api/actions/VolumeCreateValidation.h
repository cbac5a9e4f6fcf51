// The rules a volume create is checked against before anything is written:
// the disk list, the controller, each disk's record, the RAID level's limits,
// the source disk and the existing volumes. The first rule that fails decides.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <cstdint>

struct VolumeCreateRequest {
    const DWORD* disks = nullptr;
    DWORD diskCount = 0;
    DWORD source = 0;
    DWORD array = 0;
    const char* volumeName = nullptr;
    std::uint32_t raidLevel = 0;
    std::uint32_t stripSize = 0;
    std::uint64_t sizeInBytes = 0;
    std::uint32_t rwhPolicy = 0;
    DWORD journalingDrive = 0;
};

// Every rule in order; on success the controller of the disks.
CConsolidatedError ValidateVolumeCreate(Session* session, const VolumeCreateRequest& request,
                                        Controller** controller);

// The largest size a level allows on n disks of which the smallest has
// smallestBytes: n×m for RAID 0, m for RAID 1 and the recovery level, n×m/2
// for RAID 10, (n-1)×m for RAID 5, 0 for any other level.
std::uint64_t EstimateVolumeSize(std::uint32_t raidLevel, DWORD n, std::uint64_t smallestBytes);
