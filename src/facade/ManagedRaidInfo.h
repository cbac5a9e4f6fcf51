// The facade's records of a controller's RAID limits and of what it can do with
// each RAID level.
#pragma once

#include "ManagedEnumerations.h"

#include "platform/Export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace AxoData {

// A level that a RAID level can migrate to.
class AXO_EXPORT managed_MigrationInfo {
public:
    managed_MigrationInfo();
    managed_MigrationInfo(managed_RaidLevel raidLevel, bool diskAddRequired);

    managed_RaidLevel raidLevel = managed_RaidLevel{};
    bool diskAddRequired = false;
};

class AXO_EXPORT managed_RaidLevelInfo {
public:
    managed_RaidLevelInfo();

    managed_RaidLevel raidLevel = managed_RaidLevel{};
    std::uint32_t minDisks = 0;
    std::uint32_t maxDisks = 0;
    managed_StripSize defaultStripSize = managed_StripSize{};
    std::uint32_t migrSupport = 0; // mask of levels
    std::uint32_t migrDiskAdd = 0; // mask of the targets that need added disks
    std::uint32_t defaultDomain = 0;
    bool isRedundant = false;
    bool evenDiskCount = false;
    bool oddDiskCount = false;
    managed_RaidSizeAlgorithm sizeAlgorithm = managed_RaidSizeAlgorithm{};
    managed_StripSize quarnSsdDefStripSize = managed_StripSize{};
    std::vector<managed_StripSize> stripSizesSupported;
    std::vector<std::shared_ptr<managed_MigrationInfo>> supportedMigrations;
    std::vector<managed_RaidWriteHole> rwhSupported;
    bool isSupported = false;
    bool isCreated = false;
};

class AXO_EXPORT managed_RaidInfo {
public:
    managed_RaidInfo();

    std::uint32_t raidHandle = 0;
    std::uint32_t maxDisksPerArray = 0;
    std::uint32_t maxRaidDisksSupported = 0;
    std::uint32_t maxVolumesPerArray = 0;
    std::uint32_t maxVolumesPerHba = 0;
    bool raidEnabled = false;
    bool supportsGlobalSpare = false;
    bool supportsDedicatedSpare = false;
    bool supportsCreateFromExisting = false;
    bool supportsEmptyArrays = false;
    // The levels the controller supports or uses; the data source fills it.
    std::map<managed_RaidLevel, std::shared_ptr<managed_RaidLevelInfo>> raidLevelInfo;
};

} // namespace AxoData
