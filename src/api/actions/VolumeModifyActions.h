// Changes of an existing volume through the new-volume record: a migration to
// another RAID level or strip size (optionally with added disks), a growth into
// its array's free space, the check whether it can grow, and the addition of
// disks to its array. The four Kra* functions derive the target level, strip
// size, size and the kind of change, and the shared worker validates the
// change, claims the added disks, writes the record and fires the parse
// trigger and, unless only a check is asked for, the execute trigger.
#pragma once

#include "RaidLevelModifyParams.h"

#include "api/KraRaidInfo.h"
#include "api/KraVolumeInfo.h"
#include "errors/KraError.h"
#include "model/Session.h"

#include <cstdint>

_KRA_Error KraRaidLevelModify(DWORD volumeHandle, _ZUL_RaidLevelModifyParams* params);
// A new size other than 0 is refused with status 6, before any discovery.
_KRA_Error KraExpandVolume(DWORD volumeHandle, std::uint64_t newSize);
// Fires only the parse trigger and reports its outcome.
_KRA_Error KraCanExpandVolume(DWORD volumeHandle, std::uint64_t newSize);
_KRA_Error KraAddDisksToArray(DWORD arrayHandle, DWORD* disks, DWORD diskCount, _ZUL_StripSize stripSize);

// expand: an array expansion (triggers 7 and 8), else a migration (9 and 10);
// checkOnly stops after the parse trigger. Claims done before a failure stay.
CConsolidatedError internalKraVolumeModify(Session* session, const DWORD* disks, DWORD diskCount,
                                           DWORD volumeHandle, const _KRA_VolumeInfo* volumeInfo,
                                           std::uint32_t raidLevel, std::uint32_t stripSize,
                                           std::uint64_t sizeInBytes, std::uint8_t expand,
                                           std::uint8_t checkOnly);

// The size a volume of the level has over members disks of perDiskBytes each:
// all of them for Raid0, one for Raid1 and the recovery level, half for Raid10,
// all but one for Raid5; 0 for other levels or no member.
std::uint64_t EstimateVolumeSize(std::uint32_t raidLevel, std::uint64_t perDiskBytes, std::uint64_t members);

// The strip size a Raid5 volume of an NVMe or spanning controller gets when
// disks are added and no strip size is asked for, by its member count.
std::uint32_t AddDisksStripSizeFor(std::uint64_t members);
