/*
 * Translates the codes of a configuration change: a trigger becomes its text for messages, a
 * driver status becomes an error code. Both are pure mappings that have an answer for every input.
 */
#include "TransactionCodes.h"

#include "errors/CConsolidatedError.h"

const char* RaidCfgTriggerName(RaidCfgTrigger trigger) {
    switch (trigger) {
    case RaidCfgTrigger::NoneTrigger:
        return "NoneTrigger";
    case RaidCfgTrigger::VolumeActions:
        return "VolumeActions";
    case RaidCfgTrigger::DiskActions:
        return "DiskActions";
    case RaidCfgTrigger::ResetConfiguration:
        return "ResetConfiguration";
    case RaidCfgTrigger::ParseCreation:
        return "ParseCreation";
    case RaidCfgTrigger::CreateVolume:
        return "CreateVolume";
    case RaidCfgTrigger::CreateVolumeFromDisk:
        return "CreateVolumeFromDisk";
    case RaidCfgTrigger::ParseExpand:
        return "ParseExpand";
    case RaidCfgTrigger::ExpandArray:
        return "ExpandArray";
    case RaidCfgTrigger::ParseMigration:
        return "ParseMigration";
    case RaidCfgTrigger::MigrateVolume:
        return "MigrateVolume";
    }
    // Reached by a number cast to the enum that matches no enumerator.
    return "Unknown";
}

namespace CfgStatus {

DWORD ToErrorCode(std::int32_t status) {
    using Error = CConsolidatedError;
    if (status == NONE) {
        return Error::ERROR_NO_ERROR;
    }
    // Tested before the range below, which also contains 14.
    if (status == NOT_ENOUGH_DISK_SPACE) {
        return Error::ZUL_ERROR_INVALID_SIZE;
    }
    if (status > NONE && status <= LAST_KNOWN) {
        // Status 5 becomes 0xA0060005.
        return Error::RAID_CONFIG_STATUS_FAMILY + static_cast<DWORD>(status);
    }
    // Negative values and those from 42 up end here.
    return Error::RAID_CONFIG_STATUS_UNSPECIFIED_ERROR;
}

} // namespace CfgStatus
