// What the C API reports about a controller's RAID limits and, per RAID level,
// what the controller can do with it; with the RAID level and strip size values
// the whole C API uses.
#pragma once

#include "RecordLayout.h"

#include <cstdint>

// One bit per level; masks of levels are ORs of these values.
enum _KRA_RaidLevel : std::uint32_t {
    RaidInvalid = 0,
    Raid0 = 0x1,
    Raid1 = 0x2,
    Raid10 = 0x4,
    Raid5 = 0x8,
    Raid6 = 0x10,
    RaidMebo = 0x1000, // the recovery volume
    Raid1E = 0x2000,
    Raid3 = 0x4000,
    Raid30 = 0x8000,
    Raid50 = 0x10000,
    Raid60 = 0x20000,
    RaidSDR0 = 0x40000, // single-disk RAID 0
    RaidUnknown = 0x80000000,
};

// One bit per size, doubling from 2 kB; masks of sizes are ORs of these values.
enum _ZUL_StripSize : std::uint32_t {
    StripSizeUnknown = 0,
    StripSize2kB = 0x1,
    StripSize4kB = 0x2,
    StripSize8kB = 0x4,
    StripSize16kB = 0x8,
    StripSize32kB = 0x10,
    StripSize64kB = 0x20,
    StripSize128kB = 0x40,
    StripSize256kB = 0x80,
    StripSize512kB = 0x100,
    StripSize1MB = 0x200,
    StripSize2MB = 0x400,
    StripSize4MB = 0x800,
    StripSize8MB = 0x1000,
    StripSize16MB = 0x2000,
    StripSize32MB = 0x4000,
    StripSize64MB = 0x8000,
};

// Flags are words holding 0 or 1.
struct _KRA_RaidInfo {
    std::uint32_t raidHandle;
    std::uint32_t maxDisksPerArray;
    std::uint32_t maxRaidDisksSupported;
    std::uint32_t maxVolumesPerArray;
    std::uint32_t maxVolumesPerHba;
    std::uint32_t raidEnabled;
    std::uint32_t supportsGlobalSpare;
    std::uint32_t supportsDedicatedSpare;
    std::uint32_t supportsCreateFromExisting;
    std::uint32_t supportsEmptyArrays;
};

struct _KRA_RaidLevelInfo {
    std::uint32_t isSupported;
    std::uint32_t minDisks;
    std::uint32_t maxDisks;
    std::uint32_t defaultStripSize;
    std::uint32_t migrTargets; // mask of levels
    std::uint32_t migrDiskAdd; // mask of the targets that need added disks
    std::uint32_t evenDiskCount;
    std::uint32_t oddDiskCount;
    std::uint32_t stripSizesSupported; // mask of strip sizes
    std::uint32_t isCreated;
    std::uint32_t quarnSsdDefStripSize;
    std::uint32_t migrSupport;        // same as migrTargets
    std::uint32_t migrDiskAddTargets; // same as migrDiskAdd
    std::uint32_t isRedundant;
    std::uint32_t defaultDomain;
    std::uint32_t sizeAlgorithm;
};

KRA_RECORD_SIZE(_KRA_RaidInfo, 40);
KRA_FIELD_AT(_KRA_RaidInfo, raidHandle, 0);
KRA_FIELD_AT(_KRA_RaidInfo, maxDisksPerArray, 4);
KRA_FIELD_AT(_KRA_RaidInfo, maxRaidDisksSupported, 8);
KRA_FIELD_AT(_KRA_RaidInfo, maxVolumesPerArray, 12);
KRA_FIELD_AT(_KRA_RaidInfo, maxVolumesPerHba, 16);
KRA_FIELD_AT(_KRA_RaidInfo, raidEnabled, 20);
KRA_FIELD_AT(_KRA_RaidInfo, supportsGlobalSpare, 24);
KRA_FIELD_AT(_KRA_RaidInfo, supportsDedicatedSpare, 28);
KRA_FIELD_AT(_KRA_RaidInfo, supportsCreateFromExisting, 32);
KRA_FIELD_AT(_KRA_RaidInfo, supportsEmptyArrays, 36);

KRA_RECORD_SIZE(_KRA_RaidLevelInfo, 64);
KRA_FIELD_AT(_KRA_RaidLevelInfo, isSupported, 0);
KRA_FIELD_AT(_KRA_RaidLevelInfo, minDisks, 4);
KRA_FIELD_AT(_KRA_RaidLevelInfo, maxDisks, 8);
KRA_FIELD_AT(_KRA_RaidLevelInfo, defaultStripSize, 12);
KRA_FIELD_AT(_KRA_RaidLevelInfo, migrTargets, 16);
KRA_FIELD_AT(_KRA_RaidLevelInfo, migrDiskAdd, 20);
KRA_FIELD_AT(_KRA_RaidLevelInfo, evenDiskCount, 24);
KRA_FIELD_AT(_KRA_RaidLevelInfo, oddDiskCount, 28);
KRA_FIELD_AT(_KRA_RaidLevelInfo, stripSizesSupported, 32);
KRA_FIELD_AT(_KRA_RaidLevelInfo, isCreated, 36);
KRA_FIELD_AT(_KRA_RaidLevelInfo, quarnSsdDefStripSize, 40);
KRA_FIELD_AT(_KRA_RaidLevelInfo, migrSupport, 44);
KRA_FIELD_AT(_KRA_RaidLevelInfo, migrDiskAddTargets, 48);
KRA_FIELD_AT(_KRA_RaidLevelInfo, isRedundant, 52);
KRA_FIELD_AT(_KRA_RaidLevelInfo, defaultDomain, 56);
KRA_FIELD_AT(_KRA_RaidLevelInfo, sizeAlgorithm, 60);
