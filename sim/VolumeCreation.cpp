#include "VolumeCreation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Sim::VolumeCreation {
namespace {

using namespace RaidGroups;

constexpr std::uint32_t MIB = 1024 * 1024;
// Bounds of the records the creation adds.
constexpr std::size_t MAX_ARRAYS = 12, MAX_VOLUMES = 24;
constexpr std::uint32_t MAX_SIZE_MB = 0x40000000;
// Controller record words of the staging.
constexpr unsigned DISK_INDEX = 7, ARRAY_INDEX = 11;
namespace NewVolume {
constexpr unsigned SIZE_MB = 5, STRIP_KB = 6, RAID_LEVEL = 7, NUM_MEMBERS = 8, NUM_DOMAINS = 9,
                   RWH_POLICY = 11;
}
// Write-hole policy codes of the new-volume record.
constexpr std::uint32_t RWH_DISTRIBUTED = 3, RWH_JOURNALING_DRIVE = 4, RWH_OFF = 5;

std::uint64_t diskMB(const RecordWords& disk) {
    std::uint64_t blocks =
        (static_cast<std::uint64_t>(disk[Disk::TOTAL_BLOCKS_HI]) << 32) | disk[Disk::TOTAL_BLOCKS_LO];
    return blocks * disk[Disk::BLOCK_SIZE] / MIB;
}

bool usable(const RecordWords& disk) {
    std::uint32_t flags = disk[Disk::STATE_FLAGS];
    return (flags & RaidDiskState::PRESENT) != 0 &&
           (flags & (RaidDiskState::FAILED | RaidDiskState::LOCKED | RaidDiskState::OFFLINE |
                     RaidDiskState::MANUAL_OFFLINE)) == 0;
}

// The staging as the library left it, read from the store.
struct Staging {
    std::string name;
    std::uint32_t sizeMB = 0, stripKB = 0, levelCode = 0, memberCount = 0, domains = 0, rwhPolicy = 0;
    std::uint32_t source = NO_INDEX, array = NO_INDEX;
    std::vector<unsigned> members;
    std::vector<unsigned> journalingDrives;
    // The largest size in MiB, once checked.
    std::uint64_t largestMB = 0;
};

Staging readStaging(RaidConfigStore& store) {
    Staging staging;
    const RecordWords& record = store.NewVolumeWords();
    staging.name = store.NewVolumeName();
    staging.sizeMB = record[NewVolume::SIZE_MB];
    staging.stripKB = record[NewVolume::STRIP_KB];
    staging.levelCode = record[NewVolume::RAID_LEVEL];
    staging.memberCount = record[NewVolume::NUM_MEMBERS];
    staging.domains = record[NewVolume::NUM_DOMAINS];
    staging.rwhPolicy = record[NewVolume::RWH_POLICY];
    staging.source = store.ControllerWords()[DISK_INDEX];
    staging.array = store.ControllerWords()[ARRAY_INDEX];
    for (unsigned d = 0; d < store.DiskCount(); ++d) {
        if (store.DiskWords(d)[Disk::MEMBER_CHECKBOX] != 0) {
            staging.members.push_back(d);
        }
        if (store.DiskWords(d)[Disk::JD_CHECKBOX] != 0) {
            staging.journalingDrives.push_back(d);
        }
    }
    return staging;
}

bool inAnyArray(const RaidConfigStore& store, unsigned disk) {
    for (unsigned a = 0; a < store.ArrayCount(); ++a) {
        std::vector<unsigned> members = store.ArrayMembers(a);
        if (std::find(members.begin(), members.end(), disk) != members.end()) {
            return true;
        }
    }
    return false;
}

bool contains(const std::vector<unsigned>& list, unsigned value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::uint32_t checkLevel(const Staging& staging) {
    switch (staging.levelCode) {
    case 0:
    case 5:
        return staging.domains == 1 ? 0 : Refusal::RAID_LEVEL_INVALID;
    case 1:
        return staging.domains == 2 ? 0 : Refusal::RAID_LEVEL_INVALID;
    default:
        return Refusal::RAID_LEVEL_INVALID;
    }
}

std::uint32_t checkStrip(std::uint32_t stripKB) {
    bool powerOfTwo = stripKB != 0 && (stripKB & (stripKB - 1)) == 0;
    return powerOfTwo && stripKB >= 4 && stripKB <= 128 ? 0 : Refusal::STRIP_SIZE_INVALID;
}

std::uint32_t checkMemberCount(const Staging& staging) {
    auto n = static_cast<unsigned>(staging.members.size());
    if (n == 0) {
        return Refusal::NO_MEMBERS;
    }
    unsigned fewest = staging.levelCode == 5 ? 3 : staging.levelCode == 1 ? 2 : 1;
    unsigned most = staging.levelCode == 1 ? 4 : MAX_MEMBERS;
    // A mirror of three disks is neither RAID 1 nor RAID 10.
    if (n < fewest || (staging.levelCode == 1 && n == 3)) {
        return Refusal::TOO_FEW_MEMBERS;
    }
    if (n > most) {
        return Refusal::TOO_MANY_MEMBERS;
    }
    return staging.memberCount == n ? 0 : Refusal::UNSPECIFIED;
}

// The usable capacity of n members of perMemberMB each for the level.
std::uint64_t capacityMB(const Staging& staging, std::uint64_t perMemberMB) {
    auto n = static_cast<std::uint64_t>(staging.members.size());
    switch (staging.levelCode) {
    case 0:
        return n * perMemberMB;
    case 1:
        return n * perMemberMB / 2;
    case 5:
        return (n - 1) * perMemberMB;
    default:
        return 0;
    }
}

std::uint32_t checkMembersFromDisks(RaidConfigStore& store, Staging& staging, bool keepSourceData) {
    if (keepSourceData && !contains(staging.members, staging.source)) {
        return Refusal::DISK_NOT_FOUND;
    }
    std::uint64_t smallest = UINT64_MAX;
    for (unsigned disk : staging.members) {
        const RecordWords& words = store.DiskWords(disk);
        bool sourceData = keepSourceData && disk == staging.source;
        std::uint32_t usage = words[Disk::USAGE];
        bool claimed =
            usage == RaidDiskUsage::AVAILABLE || (sourceData && usage == RaidDiskUsage::PASS_THROUGH);
        if (!usable(words) || !claimed || inAnyArray(store, disk)) {
            return Refusal::ILLEGAL_DISK;
        }
        smallest = std::min(smallest, diskMB(words));
    }
    if (keepSourceData) {
        std::uint64_t sourceMB = diskMB(store.DiskWords(staging.source));
        for (unsigned disk : staging.members) {
            if (diskMB(store.DiskWords(disk)) < sourceMB) {
                return Refusal::DISK_TOO_SMALL;
            }
        }
    }
    staging.largestMB = capacityMB(staging, smallest);
    return 0;
}

std::uint32_t checkMembersOnArray(RaidConfigStore& store, Staging& staging) {
    if (staging.array >= store.ArrayCount()) {
        return Refusal::UNSPECIFIED;
    }
    std::vector<unsigned> arrayMembers = store.ArrayMembers(staging.array);
    std::vector<unsigned> checked = staging.members;
    std::sort(arrayMembers.begin(), arrayMembers.end());
    std::sort(checked.begin(), checked.end());
    if (checked != arrayMembers) {
        return Refusal::ILLEGAL_DISK;
    }
    if (store.ArrayWords(staging.array)[Array::STATE] != 0) {
        return Refusal::ARRAY_NOT_NORMAL;
    }
    // An array's space is counted in the sizes of the volumes on it.
    std::uint64_t used = 0;
    for (unsigned v = 0; v < store.VolumeCount(); ++v) {
        if (store.ArrayOfVolume(v) == staging.array) {
            used += store.VolumeWords(v)[Volume::SIZE_MB];
        }
    }
    std::uint64_t total = store.ArrayWords(staging.array)[Array::TOTAL_MB];
    staging.largestMB = total > used ? total - used : 0;
    return 0;
}

std::uint32_t checkJournalingDrive(RaidConfigStore& store, const Staging& staging) {
    switch (staging.rwhPolicy) {
    case RWH_OFF:
    case RWH_DISTRIBUTED:
        return 0;
    case RWH_JOURNALING_DRIVE:
        break;
    default:
        return Refusal::UNSPECIFIED;
    }
    if (staging.journalingDrives.size() != 1 || staging.levelCode != 5) {
        return Refusal::ILLEGAL_DISK;
    }
    unsigned drive = staging.journalingDrives.front();
    const RecordWords& words = store.DiskWords(drive);
    if (contains(staging.members, drive) || !usable(words) ||
        words[Disk::USAGE] != RaidDiskUsage::JOURNALING || inAnyArray(store, drive)) {
        return Refusal::ILLEGAL_DISK;
    }
    return 0;
}

// Every rule of a parse or create, in the driver's order; fills largestMB.
std::uint32_t check(RaidConfigStore& store, Staging& staging, bool keepSourceData) {
    std::uint32_t refusal = checkLevel(staging);
    if (refusal == 0) {
        refusal = checkStrip(staging.stripKB);
    }
    if (refusal == 0 && staging.name.empty()) {
        refusal = Refusal::NAME_TOO_SHORT;
    }
    for (unsigned v = 0; refusal == 0 && v < store.VolumeCount(); ++v) {
        if (store.VolumeName(v) == staging.name) {
            refusal = Refusal::NAME_NOT_UNIQUE;
        }
    }
    if (refusal == 0) {
        refusal = checkMemberCount(staging);
    }
    if (refusal == 0) {
        bool onArray = staging.array != NO_INDEX;
        if (onArray && keepSourceData) {
            refusal = Refusal::UNSPECIFIED;
        } else {
            refusal = onArray ? checkMembersOnArray(store, staging)
                              : checkMembersFromDisks(store, staging, keepSourceData);
        }
    }
    if (refusal == 0) {
        refusal = checkJournalingDrive(store, staging);
    }
    staging.largestMB = std::min<std::uint64_t>(staging.largestMB, MAX_SIZE_MB);
    return refusal;
}

} // namespace

std::uint32_t Parse(RaidConfigStore& store) {
    Staging staging = readStaging(store);
    // A parse that keeps a source disk's data is told by the source's ordinal.
    std::uint32_t refusal = check(store, staging, staging.source != NO_INDEX);
    if (refusal == 0) {
        store.NewVolumeWords()[NewVolume::SIZE_MB] = static_cast<std::uint32_t>(staging.largestMB);
    }
    return refusal;
}

std::uint32_t Create(RaidConfigStore& store, bool keepSourceData) {
    Staging staging = readStaging(store);
    std::uint32_t refusal = check(store, staging, keepSourceData);
    if (refusal != 0) {
        return refusal;
    }
    std::uint64_t sizeMB = staging.sizeMB == 0 ? staging.largestMB : staging.sizeMB;
    if (sizeMB == 0 || sizeMB > staging.largestMB) {
        return Refusal::NOT_ENOUGH_SPACE;
    }
    bool onArray = staging.array != NO_INDEX;
    if (store.VolumeCount() >= MAX_VOLUMES || (!onArray && store.ArrayCount() >= MAX_ARRAYS)) {
        return Refusal::VOLUME_TABLE_FULL;
    }
    RaidVolumeSpec volume;
    volume.name = staging.name;
    if (onArray) {
        volume.array = staging.array;
    } else {
        RaidArraySpec array;
        array.members = staging.members;
        array.totalMB = static_cast<std::uint32_t>(staging.largestMB);
        volume.array = store.AddArray(array);
    }
    volume.raidLevel = staging.levelCode;
    volume.sizeMB = static_cast<std::uint32_t>(sizeMB);
    volume.stripKB = staging.stripKB;
    volume.numDomains = staging.domains;
    volume.bytesPerBlock = store.DiskWords(staging.members.front())[Disk::BLOCK_SIZE];
    volume.rwhMode = staging.rwhPolicy;
    unsigned created = store.AddVolume(volume);
    if (staging.rwhPolicy == RWH_JOURNALING_DRIVE) {
        const RecordWords& drive = store.DiskWords(staging.journalingDrives.front());
        RecordWords& config = store.DeviceConfigWords(created);
        for (unsigned i = 0; i < 5; ++i) {
            config[DeviceConfig::JOURNALING_SERIAL + i] = drive[Disk::SERIAL + i];
        }
    }
    return 0;
}

} // namespace Sim::VolumeCreation
