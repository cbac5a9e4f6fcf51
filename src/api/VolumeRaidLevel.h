// The RAID level of a volume, derived from its volume record's driver level
// code, member count, domain or mirror count and flags.
#pragma once

#include "KraRaidInfo.h"

#include "model/RaidVolume.h"

#include <cstdint>

struct VolumeRaidLevel {
    std::uint32_t kraRaidLevel = RaidInvalid; // every level the record can show
    std::uint32_t zulRaidLevel = RaidInvalid; // the plain levels only, else 0
    std::uint32_t meboSyncSetting = 0;        // 1 or 2 for a recovery volume
};

// Levels of the record's values; both 0 when nothing matches.
VolumeRaidLevel MapVolumeRaidLevel(std::uint32_t driverLevel, std::uint32_t memberDisks,
                                   std::uint32_t domainsOrMirrors, std::uint32_t volumeFlags);
// Levels of a volume with its volume record; both 0 without it.
VolumeRaidLevel mapVolumeRaidLevel(const RaidVolume& volume);
