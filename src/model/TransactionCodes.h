// The codes of a RAID configuration change: the trigger written to the
// controller record's Trigger word (field 74), the actions staged in the
// StagedAction word of a disk (field 209) or a volume (field 141), and the
// configuration status the driver leaves in ErrorNum after a trigger.
#pragma once

#include "platform/Win32Types.h"

#include <cstdint>

enum class RaidCfgTrigger : DWORD {
    NoneTrigger = 0,
    VolumeActions = 1,
    DiskActions = 2,
    ResetConfiguration = 3,
    ParseCreation = 4,
    CreateVolume = 5,
    CreateVolumeFromDisk = 6,
    ParseExpand = 7,
    ExpandArray = 8,
    ParseMigration = 9,
    MigrateVolume = 10,
};

// The trigger's name as messages show it; "Unknown" for any other code.
const char* RaidCfgTriggerName(RaidCfgTrigger trigger);

enum DiskActionCode : DWORD {
    DiskActionCodeClaim = 1,
    DiskActionCodePassThru = 2,
    DiskActionCodeFailed = 3,
    DiskActionCodeNormal = 4,
    DiskActionCodeSpare = 5,
    DiskActionCodeJournaling = 6,
    DiskActionCodeUnknown = 7,
    DiskActionCodeLocate = 8,
    DiskActionCodeRemove = 9,
    DiskActionCodeOffline = 12,
    DiskActionCodeOnline = 13,
    DiskActionCodeEraseConfig = 14,
    DiskActionCodeDisableWriteCache = 16,
    DiskActionCodeSetSmartEvent = 17,
    DiskActionCodeResetSmartEvent = 18,
};

enum VolumeActionCode : DWORD {
    VolumeActionCodeDelete = 1,
    VolumeActionCodeNormal = 2,
    VolumeActionCodeInitialize = 3,
    VolumeActionCodeVerify = 4,
    VolumeActionCodeCancelVerify = 6,
    VolumeActionCodeCachePolicy = 9,
    VolumeActionCodeRwhPolicy = 18,
};

// The configuration status (ErrorNum, read as signed) as an error code: 0 is
// success, 14 (not enough disk space) the C API's invalid size 0xA0010006, 1 to
// 41 their own code 0xA0060000 + status, anything else 0xA006001D (unspecified).
namespace CfgStatus {
constexpr std::int32_t NONE = 0;
constexpr std::int32_t NOT_ENOUGH_DISK_SPACE = 14;
constexpr std::int32_t LAST_KNOWN = 41;

DWORD ToErrorCode(std::int32_t status);
} // namespace CfgStatus
