#include "VolumeModification.h"

#include "RaidConfigStore.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

using namespace RaidGroups;
using namespace ModifyErrorNum;

namespace {

// Words of the new-volume record and of the controller record the change reads.
namespace NewVolume {
constexpr unsigned NAME = 1, SIZE_MB = 5, STRIP_KB = 6, RAID_LEVEL = 7, NUM_MEMBERS = 8, NUM_DOMAINS = 9;
}
constexpr unsigned CONTROLLER_ARRAY_INDEX = 11;
constexpr unsigned VOLUME_MIGRATING = 21;
constexpr std::uint32_t VOLUME_STATE_NORMAL = 0, VOLUME_STATE_MIGRATING = 8;
constexpr std::uint32_t MAX_MEMBERS = 32;
constexpr std::uint32_t MAX_SIZE_MB = 0x40000000;

// The layouts the driver can build, and what moves from one to another.
enum class Layout { Stripe, Mirror, StripedMirror, Parity, Other };

Layout layoutOf(std::uint32_t level, std::uint32_t domains, std::size_t members) {
    if (level == 0 && domains == 1 && members >= 2) {
        return Layout::Stripe;
    }
    if (level == 1 && domains == 2 && members == 2) {
        return Layout::Mirror;
    }
    if (level == 1 && domains == 2 && members == 4) {
        return Layout::StripedMirror;
    }
    if (level == 5 && domains == 1 && members >= 3) {
        return Layout::Parity;
    }
    return Layout::Other;
}

bool migrationAllowed(Layout from, Layout to) {
    if (from == to) {
        return true; // growing into free space, or another strip size
    }
    switch (from) {
    case Layout::Stripe:
        return to == Layout::Parity;
    case Layout::Mirror:
        return to == Layout::Stripe || to == Layout::Parity;
    case Layout::StripedMirror:
        return to == Layout::Parity;
    default:
        return false;
    }
}

// Members that carry data; the rest carry mirrors or parity.
std::uint64_t dataMembers(Layout layout, std::size_t members) {
    switch (layout) {
    case Layout::Mirror:
        return 1;
    case Layout::StripedMirror:
        return members / 2;
    case Layout::Parity:
        return members - 1;
    default:
        return members;
    }
}

std::string nameOf(const RecordWords& words, unsigned first) {
    std::string text;
    for (unsigned i = 0; i < 16; ++i) {
        auto byte = static_cast<char>((words.at(first + i / 4) >> ((i % 4) * 8)) & 0xFF);
        if (byte == '\0') {
            break;
        }
        text.push_back(byte);
    }
    return text;
}

bool isPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::uint64_t bytesOf(const RecordWords& disk) {
    std::uint64_t blocks =
        (static_cast<std::uint64_t>(disk[Disk::TOTAL_BLOCKS_HI]) << 32) | disk[Disk::TOTAL_BLOCKS_LO];
    return blocks * disk[Disk::BLOCK_SIZE];
}

} // namespace

// What a change does, as the checks found it.
struct VolumeModification::Plan {
    unsigned volume = 0;
    unsigned array = 0;
    std::vector<unsigned> added;
    std::uint32_t level = 0, domains = 0, stripKB = 0, sizeMB = 0;
    std::uint32_t smallestMB = 0;
    bool changesLayout = false;
};

RecordWords VolumeModification::diskRecord(const RaidConfigStore& store, unsigned disk) {
    RecordWords record;
    store.build(DISK, disk, 0, record);
    return record;
}

std::uint32_t VolumeModification::checkAdded(const RaidConfigStore& store, const RecordWords& volume,
                                             std::uint64_t smallestMemberBytes,
                                             std::vector<unsigned>& added) {
    using namespace RaidDiskState;
    for (unsigned d = 0; d < store.disks_.size(); ++d) {
        RecordWords record = diskRecord(store, d);
        if (record[Disk::MEMBER_CHECKBOX] == 0) {
            continue;
        }
        std::uint32_t flags = record[Disk::STATE_FLAGS];
        if (store.arrayOfDisk(d) != 0xFFFFFFFF || record[Disk::USAGE] != RaidDiskUsage::AVAILABLE) {
            return ILLEGAL_DISK; // only a claimed disk outside every array can join
        }
        if ((flags & PRESENT) == 0 || (flags & (FAILED | OFFLINE | MANUAL_OFFLINE | LOCKED)) != 0) {
            return DISK_FAILURE;
        }
        if (record[Disk::BLOCK_SIZE] != volume[Volume::BYTES_PER_BLOCK]) {
            return ILLEGAL_DISK;
        }
        if (bytesOf(record) < smallestMemberBytes) {
            return DISK_TOO_SMALL;
        }
        added.push_back(d);
    }
    return RaidCfgStatus::NONE;
}

std::uint32_t VolumeModification::check(RaidConfigStore& store, bool expandArray, Plan& plan) {
    const RecordWords& record = store.newVolume_;
    std::uint32_t arrayIndex = store.controller_[CONTROLLER_ARRAY_INDEX];
    if (arrayIndex >= store.arrays_.size()) {
        return VOLUME_NOT_FOUND;
    }
    std::string name = nameOf(record, NewVolume::NAME);
    std::optional<unsigned> found;
    for (unsigned v = 0; v < store.volumes_.size(); ++v) {
        if (store.volumes_[v].array == arrayIndex && store.VolumeName(v) == name) {
            found = v;
            break;
        }
    }
    if (!found) {
        return VOLUME_NOT_FOUND;
    }
    plan.volume = *found;
    plan.array = arrayIndex;
    const RaidConfigStore::ArrayEntry& array = store.arrays_[arrayIndex];
    for (const RaidConfigStore::VolumeEntry& other : store.volumes_) {
        if (other.array == arrayIndex && other.words[VOLUME_MIGRATING] != 0) {
            return ALREADY_MIGRATING;
        }
    }
    if (array.words[Array::STATE] != 0) {
        return ARRAY_NOT_NORMAL;
    }
    for (const RaidConfigStore::VolumeEntry& other : store.volumes_) {
        if (other.array == arrayIndex && other.words[Volume::STATE] != VOLUME_STATE_NORMAL) {
            return ARRAY_NOT_NORMAL;
        }
    }

    RecordWords volume;
    store.build(VOLUME, plan.volume, 0, volume);
    std::uint64_t smallestBytes = UINT64_MAX;
    for (unsigned member : array.members) {
        smallestBytes = std::min(smallestBytes, bytesOf(diskRecord(store, member)));
    }
    std::uint32_t status = checkAdded(store, volume, smallestBytes, plan.added);
    if (status != RaidCfgStatus::NONE) {
        return status;
    }
    std::uint32_t announced = record[NewVolume::NUM_MEMBERS];
    if (plan.added.size() < announced) {
        return plan.added.empty() ? NO_MEMBERS_SELECTED : TOO_FEW_MEMBERS;
    }
    if (plan.added.size() > announced) {
        return TOO_MANY_MEMBERS;
    }
    if (expandArray && plan.added.empty()) {
        return NO_MEMBERS_SELECTED;
    }

    std::size_t before = array.members.size();
    std::size_t after = before + plan.added.size();
    Layout from = layoutOf(volume[Volume::RAID_LEVEL], volume[Volume::NUM_DOMAINS], before);
    if (from == Layout::Other) {
        return NOT_IMPLEMENTED;
    }
    plan.level = record[NewVolume::RAID_LEVEL];
    plan.domains = record[NewVolume::NUM_DOMAINS];
    if (after > MAX_MEMBERS) {
        return TOO_MANY_MEMBERS;
    }
    Layout to = layoutOf(plan.level, plan.domains, after);
    if (to == Layout::Other) {
        if (plan.level == 5 && plan.domains == 1) {
            return NEEDS_THREE_MEMBERS;
        }
        if (plan.level == 1 && plan.domains == 2) {
            return after < 4 ? TOO_MANY_MEMBERS : TOO_FEW_MEMBERS;
        }
        return plan.level == 0 && plan.domains == 1 ? TOO_FEW_MEMBERS : LEVEL_INVALID;
    }
    if (!migrationAllowed(from, to) || (expandArray && from != to)) {
        return LEVEL_INVALID;
    }
    plan.stripKB = record[NewVolume::STRIP_KB];
    if (!isPowerOfTwo(plan.stripKB) || plan.stripKB < 4 || plan.stripKB > 128) {
        return STRIP_SIZE_INVALID;
    }

    // Each member gives the volume what the array's other volumes leave of the
    // smallest disk; the layout turns that into the volume's size.
    for (unsigned d : plan.added) {
        smallestBytes = std::min(smallestBytes, bytesOf(diskRecord(store, d)));
    }
    std::uint64_t smallestMB = smallestBytes >> 20;
    std::uint64_t usedPerMember = 0;
    for (unsigned v = 0; v < store.volumes_.size(); ++v) {
        const RaidConfigStore::VolumeEntry& other = store.volumes_[v];
        if (other.array != arrayIndex || v == plan.volume) {
            continue;
        }
        Layout layout = layoutOf(other.words[Volume::RAID_LEVEL], other.words[Volume::NUM_DOMAINS], before);
        std::uint64_t carriers = std::max<std::uint64_t>(1, dataMembers(layout, before));
        usedPerMember += (other.words[Volume::SIZE_MB] + carriers - 1) / carriers;
    }
    std::uint64_t perMember = smallestMB > usedPerMember ? smallestMB - usedPerMember : 0;
    std::uint64_t capacity = std::min<std::uint64_t>(perMember * dataMembers(to, after), MAX_SIZE_MB);
    std::uint32_t current = volume[Volume::SIZE_MB];
    plan.smallestMB = static_cast<std::uint32_t>(std::min<std::uint64_t>(smallestMB, UINT32_MAX));
    plan.changesLayout = from != to || !plan.added.empty() || plan.stripKB != volume[Volume::STRIP_KB];
    if (capacity < current) {
        return NOT_ENOUGH_SPACE; // the new layout cannot hold the volume
    }
    // A volume never shrinks: it grows to the size asked for, as far as there is room.
    plan.sizeMB = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(current, std::min<std::uint64_t>(record[NewVolume::SIZE_MB], capacity)));
    if (!plan.changesLayout && plan.sizeMB == current) {
        return NOT_ENOUGH_SPACE; // nothing would change
    }
    return RaidCfgStatus::NONE;
}

std::uint32_t VolumeModification::Trigger(RaidConfigStore& store, std::uint32_t code) const {
    bool expandArray = code == RaidTrigger::PARSE_EXPAND || code == RaidTrigger::EXPAND_ARRAY;
    bool execute = code == RaidTrigger::EXPAND_ARRAY || code == RaidTrigger::MIGRATE_VOLUME;
    Plan plan;
    std::uint32_t status = check(store, expandArray, plan);
    if (status != RaidCfgStatus::NONE) {
        return status;
    }
    if (!execute) {
        store.newVolume_[NewVolume::SIZE_MB] = plan.sizeMB;
        return RaidCfgStatus::NONE;
    }
    RaidConfigStore::ArrayEntry& array = store.arrays_[plan.array];
    for (unsigned d : plan.added) {
        array.members.push_back(d);
        RecordWords& words = store.disks_[d].words;
        words[Disk::USAGE] = RaidDiskUsage::ARRAY_MEMBER;
        words[Disk::MEMBER_CHECKBOX] = 0;
    }
    if (!plan.added.empty()) {
        array.words[Array::TOTAL_MB] = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            static_cast<std::uint64_t>(plan.smallestMB) * array.members.size(), MAX_SIZE_MB));
    }
    RaidConfigStore::VolumeEntry& volume = store.volumes_[plan.volume];
    volume.words[Volume::RAID_LEVEL] = plan.level;
    volume.words[Volume::NUM_DOMAINS] = plan.domains;
    volume.words[Volume::STRIP_KB] = plan.stripKB;
    volume.migrationTargetMB = plan.sizeMB;
    volume.words[VOLUME_MIGRATING] = 1;
    volume.words[Volume::STATE] = VOLUME_STATE_MIGRATING;
    volume.deviceConfig[DeviceConfig::MIGR_PERCENT] = 0;
    return RaidCfgStatus::NONE;
}

void VolumeModification::OnVolumeRead(RaidConfigStore& store, std::uint32_t volume) const {
    if (volume >= store.volumes_.size()) {
        return;
    }
    RaidConfigStore::VolumeEntry& entry = store.volumes_[volume];
    // Only a migration this driver started moves on; words set by hand stay as set.
    if (entry.words[VOLUME_MIGRATING] == 0 || entry.migrationTargetMB == 0) {
        return;
    }
    std::uint32_t& percent = entry.deviceConfig[DeviceConfig::MIGR_PERCENT];
    percent = std::min(COMPLETE, percent + step_);
    if (percent < COMPLETE) {
        return;
    }
    entry.words[Volume::SIZE_MB] = entry.migrationTargetMB;
    entry.words[VOLUME_MIGRATING] = 0;
    entry.words[Volume::STATE] = VOLUME_STATE_NORMAL;
    percent = 0;
    entry.migrationTargetMB = 0;
}

} // namespace Sim
