// The RAID driver's rules for disk actions: which staged action it carries out
// on a disk in which condition. A trigger of disk actions in which one staged
// action breaks a rule is refused as a whole with "illegal disk action" in
// ErrorNum, and no disk changes.
#pragma once

#include <cstdint>

namespace Sim::DiskActionRules {

// What the driver knows of a disk when it judges an action on it.
struct DiskCondition {
    std::uint32_t stateFlags = 0; // RaidDiskState bits
    std::uint32_t usage = 0;      // RaidDiskUsage code
    bool systemDisk = false;      // the SystemDisk word is 1
    bool inArray = false;
    bool arrayHasVolume = false;     // the disk's array carries a volume
    bool arrayDegraded = false;      // a volume of the disk's array is degraded
    bool arrayRebuilding = false;    // a volume of the disk's array is rebuilding
    bool journalingOfVolume = false; // a volume names the disk as its journaling drive
};

// The volume state codes the rules read (volume record word 25).
constexpr std::uint32_t VOLUME_DEGRADED = 2, VOLUME_REBUILDING = 6;

// True when the driver carries the action out on a disk in that condition.
bool Allows(std::uint32_t action, const DiskCondition& disk);

} // namespace Sim::DiskActionRules
