// The facade's record of one RAID volume.
#pragma once

#include "ManagedEnumerations.h"

#include "platform/Export.h"

#include <cstdint>
#include <string>

namespace AxoData {

class AXO_EXPORT managed_VolumeInfo {
public:
    managed_VolumeInfo();

    std::uint32_t volumeHandle = 0;
    std::uint32_t controllerHandle = 0;
    std::uint32_t arrayHandle = 0;
    std::uint32_t arrayOrdinal = 0;
    std::u16string volumeName;
    managed_VolumeState kraVolumeState = managed_VolumeState{};
    managed_RaidLevel kraRaidLevel = managed_RaidLevel{};
    managed_VolumeState zulState = managed_VolumeState{};
    managed_RaidLevel zulRaidLevel = managed_RaidLevel{};
    std::uint64_t totalSize = 0; // bytes, whole MiB
    managed_StripSize stripSize = managed_StripSize{};
    managed_RaidWriteHole zulRwhMode = managed_RaidWriteHole{};
    std::uint32_t numDisks = 0;
    // Hundredths of a percent times 429496: 100 % reads nearly 2^32.
    std::uint32_t migrProgress = 0;
    managed_VolumeCachePolicy cachePolicy = managed_VolumeCachePolicy{};
    bool systemVolume = false;
    bool bootableVolume = false;
    bool migrating = false;
    bool initialized = false;
    std::uint32_t verifyErrors = 0;
    std::uint32_t verifyBadBlocks = 0;
    std::uint32_t logicalSectorSize = 0;  // bytes
    std::uint32_t physicalSectorSize = 0; // bytes
    managed_MeboSyncSetting meboSyncSetting = managed_MeboSyncSetting{};
    bool isNvCache = false;
    bool isAccelerated = false;
    bool isExtraSpaceVol = false;
    std::uint32_t journalingDriveHandle = 0;
};

} // namespace AxoData
