#include "DiskActionRules.h"

#include "RaidConfigCodes.h"
#include "RaidConfigStore.h"

namespace Sim {

namespace DiskActionRules {
namespace {

using namespace RaidDiskState;

// Bit 16 set with bit 6 clear: a disk the driver cannot use for RAID.
constexpr std::uint32_t INCOMPATIBLE_MASK = 0x10040, INCOMPATIBLE_VALUE = 0x10000;

bool has(const DiskCondition& disk, std::uint32_t flag) {
    return (disk.stateFlags & flag) != 0;
}
bool present(const DiskCondition& disk) {
    return has(disk, PRESENT);
}
bool offline(const DiskCondition& disk) {
    return has(disk, OFFLINE | MANUAL_OFFLINE);
}
bool incompatible(const DiskCondition& disk) {
    return (disk.stateFlags & INCOMPATIBLE_MASK) == INCOMPATIBLE_VALUE;
}
// Present, unlocked and online: the driver can read and write its metadata.
bool reachable(const DiskCondition& disk) {
    return present(disk) && !has(disk, LOCKED) && !offline(disk);
}
// Reachable and neither failed nor unusable: fit to take a RAID role.
bool healthy(const DiskCondition& disk) {
    return reachable(disk) && !has(disk, FAILED) && !incompatible(disk);
}
// Claimed: taken from pass-through use, in no array, waiting for its role.
bool claimed(const DiskCondition& disk) {
    return disk.usage == RaidDiskUsage::AVAILABLE && !disk.inArray;
}

bool claimable(const DiskCondition& disk) {
    if (!healthy(disk) || disk.systemDisk) {
        return false;
    }
    switch (disk.usage) {
    case RaidDiskUsage::PASS_THROUGH: // volume create, modify, mark as spare or journaling, rebuild
    case RaidDiskUsage::AVAILABLE:    // claimed already
    case RaidDiskUsage::SPARE:        // a rebuild onto a spare
        return !disk.inArray;
    case RaidDiskUsage::ARRAY_MEMBER: // a rebuild onto a member of a degraded array
        return disk.arrayDegraded;
    default:
        return false;
    }
}

} // namespace

bool Allows(std::uint32_t action, const DiskCondition& disk) {
    switch (action) {
    case RaidDiskAction::CLAIM:
        return claimable(disk);
    case RaidDiskAction::PASS_THROUGH:
        // Only a claimed or erased disk goes back to pass-through use.
        return reachable(disk) && (claimed(disk) || disk.usage == RaidDiskUsage::PASS_THROUGH) &&
               !disk.inArray;
    case RaidDiskAction::FAILED:
        return present(disk) && !has(disk, FAILED);
    case RaidDiskAction::NORMAL:
        return present(disk) && (has(disk, FAILED) || incompatible(disk)) && !disk.arrayRebuilding;
    case RaidDiskAction::SPARE:
    case RaidDiskAction::JOURNALING:
    case RaidDiskAction::UNKNOWN:
        return healthy(disk) && claimed(disk);
    case RaidDiskAction::LOCATE:
    case RaidDiskAction::REMOVE:
        return present(disk);
    case RaidDiskAction::OFFLINE:
        return present(disk) && !offline(disk);
    case RaidDiskAction::ONLINE:
        return present(disk) && offline(disk);
    case RaidDiskAction::ERASE_CONFIG:
        // Not the metadata of a live volume's member, of a volume's journaling
        // drive, or of the disk the system runs from.
        return reachable(disk) && !disk.systemDisk && !disk.arrayHasVolume && !disk.journalingOfVolume;
    case RaidDiskAction::DISABLE_WRITE_CACHE:
        return reachable(disk);
    case RaidDiskAction::SET_SMART_EVENT:
        return present(disk) && !has(disk, SMART_EVENT);
    case RaidDiskAction::RESET_SMART_EVENT:
        return present(disk) && has(disk, SMART_EVENT);
    default:
        return false;
    }
}

} // namespace DiskActionRules

using namespace RaidGroups;

bool RaidConfigStore::refusesStagedDiskActions() const {
    for (unsigned d = 0; d < disks_.size(); ++d) {
        RecordWords record;
        build(DISK, d, 0, record);
        std::uint32_t action = record[Disk::STAGED_ACTION];
        if (action == RaidDiskAction::NONE) {
            continue;
        }
        DiskActionRules::DiskCondition condition;
        condition.stateFlags = record[Disk::STATE_FLAGS];
        condition.usage = record[Disk::USAGE];
        condition.systemDisk = record[Disk::SYSTEM_DISK] == 1;
        std::uint32_t array = arrayOfDisk(d);
        condition.inArray = array != 0xFFFFFFFF;
        std::string serial = DiskSerialNumber(d);
        for (const VolumeEntry& volume : volumes_) {
            if (condition.inArray && volume.array == array) {
                condition.arrayHasVolume = true;
                condition.arrayDegraded |= volume.words[Volume::STATE] == DiskActionRules::VOLUME_DEGRADED;
                condition.arrayRebuilding |=
                    volume.words[Volume::STATE] == DiskActionRules::VOLUME_REBUILDING;
            }
        }
        for (unsigned v = 0; v < volumes_.size(); ++v) {
            condition.journalingOfVolume |= !serial.empty() && JournalingDriveSerial(v) == serial;
        }
        if (!DiskActionRules::Allows(action, condition)) {
            return true;
        }
    }
    return false;
}

void RaidConfigStore::setStateFlag(unsigned disk, std::uint32_t flag, bool on) {
    std::uint32_t& flags = disks_.at(disk).words[Disk::STATE_FLAGS];
    flags = on ? flags | flag : flags & ~flag;
}

void RaidConfigStore::SetSmartEvent(unsigned disk, bool on) {
    setStateFlag(disk, RaidDiskState::SMART_EVENT, on);
}

void RaidConfigStore::SetManualOffline(unsigned disk, bool on) {
    setStateFlag(disk, RaidDiskState::MANUAL_OFFLINE, on);
}

void RaidConfigStore::SetFailed(unsigned disk, bool on) {
    setStateFlag(disk, RaidDiskState::FAILED, on);
}

void RaidConfigStore::SetSystemDisk(unsigned disk, bool on) {
    disks_.at(disk).words[Disk::SYSTEM_DISK] = on ? 1 : 0;
}

} // namespace Sim
