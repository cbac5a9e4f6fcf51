// The constant table of the RAID levels the controllers can create, with their
// driver codes, defaults, disk limits, migration targets and strip sizes.
#pragma once

#include "KraRaidInfo.h"

#include <cstdint>
#include <span>

struct RaidLevelTableRow {
    std::uint32_t level;       // a _KRA_RaidLevel value
    std::uint32_t driverLevel; // the driver's own level code
    std::uint32_t defaultStripSize;
    std::uint32_t ssdDefaultStripSize; // default strip for solid-state members
    std::uint32_t defaultDomain;       // domains or mirrors of a new volume
    std::uint32_t minDisks;
    std::uint32_t maxDisks;
    std::uint32_t migrationValue;   // read by the level migration
    std::uint32_t migrationTargets; // mask of levels
    std::uint32_t stripSizes;       // mask of strip sizes
};

// Every row in table order.
std::span<const RaidLevelTableRow> RaidLevelTableRows();

// The first row of the level; none for a level not in the table.
const RaidLevelTableRow* FindRaidLevelRow(std::uint32_t level);
