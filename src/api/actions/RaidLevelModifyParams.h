// The arguments of a RAID level migration, filled by the facade.
#pragma once

#include <cstdint>

struct _ZUL_RaidLevelModifyParams {
    std::uint32_t stripSize;       // target strip size bit value
    std::uint32_t raidLevel;       // target RAID level bit value
    std::uint64_t volumeSizeBytes; // filled by the facade, not read
    std::uint32_t* disks;          // handles of disks to add, an array the facade allocates
    std::uint32_t diskCount;
};
