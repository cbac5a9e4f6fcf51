#include "VolumeActionRules.h"

#include "RaidConfigStore.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Sim {

using namespace RaidGroups;

namespace {

bool longChange(std::uint32_t state) {
    return state == RaidVolumeState::INITIALIZING || state == RaidVolumeState::REBUILDING ||
           state == RaidVolumeState::VERIFYING || state == RaidVolumeState::VERIFYING_AND_FIXING;
}

bool verifying(std::uint32_t state) {
    return state == RaidVolumeState::VERIFYING || state == RaidVolumeState::VERIFYING_AND_FIXING;
}

std::uint64_t totalBlocks(const RecordWords& disk) {
    return (static_cast<std::uint64_t>(disk[Disk::TOTAL_BLOCKS_HI]) << 32) | disk[Disk::TOTAL_BLOCKS_LO];
}

} // namespace

bool VolumeActionRules::runningLongChange(const RaidConfigStore& store, unsigned volume) {
    return longChange(store.volumes_[volume].words[Volume::STATE]);
}

std::uint32_t VolumeActionRules::ApplyVolumeActions(RaidConfigStore& store) {
    std::uint32_t outcome = RaidCfgStatus::NONE;
    bool staged = false;
    std::vector<unsigned> deleted;
    for (unsigned v = 0; v < store.volumes_.size(); ++v) {
        auto& volume = store.volumes_[v];
        std::uint32_t action = volume.words[Volume::STAGED_ACTION];
        std::uint32_t parameter = volume.actionParameter;
        volume.actionParameter = 0;
        if (action == RaidVolumeAction::NONE) {
            continue;
        }
        staged = true;
        volume.words[Volume::STAGED_ACTION] = 0;
        bool remove = false;
        std::uint32_t result = applyOne(store, v, action, parameter, remove);
        if (remove) {
            deleted.push_back(v);
        }
        if (outcome == RaidCfgStatus::NONE) {
            outcome = result;
        }
    }
    for (auto v = deleted.rbegin(); v != deleted.rend(); ++v) {
        deleteVolume(store, *v);
    }
    return staged ? outcome : RaidCfgStatus::VOLUME_NOT_FOUND;
}

std::uint32_t VolumeActionRules::applyOne(RaidConfigStore& store, unsigned v, std::uint32_t action,
                                          std::uint32_t parameter, bool& deleted) {
    auto& volume = store.volumes_[v];
    std::uint32_t& state = volume.words[Volume::STATE];
    std::uint32_t& progress = volume.deviceConfig[DeviceConfig::MIGR_PERCENT];
    switch (action) {
    case RaidVolumeAction::DELETE_VOLUME:
        if (longChange(state)) {
            return RaidCfgStatus::VOLUME_ACTIONS_IN_PROGRESS;
        }
        deleted = true;
        return RaidCfgStatus::NONE;
    case RaidVolumeAction::NORMAL:
        if (state != RaidVolumeState::FAILED) {
            return RaidCfgStatus::ARRAY_NOT_NORMAL;
        }
        state = RaidVolumeState::NORMAL;
        return RaidCfgStatus::NONE;
    case RaidVolumeAction::INITIALIZE:
        if (state != RaidVolumeState::NORMAL ||
            volume.words[Volume::INIT_STATE] != RaidInitState::UNINITIALIZED) {
            return RaidCfgStatus::ARRAY_NOT_NORMAL;
        }
        state = RaidVolumeState::INITIALIZING;
        progress = 0;
        return RaidCfgStatus::NONE;
    case RaidVolumeAction::VERIFY:
        if (state != RaidVolumeState::NORMAL) {
            return RaidCfgStatus::ARRAY_NOT_NORMAL;
        }
        state =
            parameter == VERIFY_REPAIR ? RaidVolumeState::VERIFYING_AND_FIXING : RaidVolumeState::VERIFYING;
        progress = 0;
        return RaidCfgStatus::NONE;
    case RaidVolumeAction::CANCEL_VERIFY:
        if (!verifying(state)) {
            return RaidCfgStatus::ARRAY_NOT_NORMAL;
        }
        state = RaidVolumeState::NORMAL;
        progress = 0;
        return RaidCfgStatus::NONE;
    case RaidVolumeAction::CACHE_POLICY:
        if (parameter != 0 && parameter != CACHE_WRITE_BACK) {
            return RaidCfgStatus::UNSPECIFIED;
        }
        volume.deviceConfig[DeviceConfig::CACHE_MODE] = parameter & 0xFF;
        return RaidCfgStatus::NONE;
    case RaidVolumeAction::RWH_POLICY: {
        if (parameter > 2 || state == RaidVolumeState::FAILED) {
            return RaidCfgStatus::UNSPECIFIED;
        }
        std::string journal;
        if (parameter == 2) {
            // The journaling drive is the disk marked as one whose checkbox is set.
            for (unsigned d = 0; d < store.disks_.size() && journal.empty(); ++d) {
                const RecordWords& disk = store.disks_[d].words;
                if (disk[Disk::JD_CHECKBOX] != 0 && disk[Disk::USAGE] == RaidDiskUsage::JOURNALING) {
                    journal = store.DiskSerialNumber(d);
                }
            }
            if (journal.empty()) {
                return RaidCfgStatus::UNSPECIFIED;
            }
        }
        volume.deviceConfig[DeviceConfig::RWH_MODE] = parameter;
        for (unsigned i = 0; i < 5; ++i) {
            std::uint32_t word = 0;
            for (unsigned b = 0; b < 4; ++b) {
                std::size_t at = i * 4 + b;
                word |= static_cast<std::uint32_t>(
                            at < journal.size() ? static_cast<std::uint8_t>(journal[at]) : 0)
                        << (8 * b);
            }
            volume.deviceConfig[DeviceConfig::JOURNALING_SERIAL + i] = word;
        }
        return RaidCfgStatus::NONE;
    }
    default:
        return RaidCfgStatus::NOT_IMPLEMENTED;
    }
}

void VolumeActionRules::deleteVolume(RaidConfigStore& store, unsigned volume) {
    unsigned array = store.volumes_[volume].array;
    store.removeVolume(volume);
    for (const auto& other : store.volumes_) {
        if (other.array == array) {
            return;
        }
    }
    // The array's last volume is gone and the array with it. Its members keep
    // their metadata: they show as members of no array until it is cleared.
    store.removeArray(array);
}

void VolumeActionRules::startRebuild(RaidConfigStore& store, unsigned array) {
    store.arrays_[array].words[Array::STATE] = RaidArrayState::REBUILDING;
    for (auto& volume : store.volumes_) {
        if (volume.array == array) {
            volume.words[Volume::STATE] = RaidVolumeState::REBUILDING;
            volume.deviceConfig[DeviceConfig::MIGR_PERCENT] = 0;
        }
    }
}

bool VolumeActionRules::TakeDiskAction(RaidConfigStore& store, unsigned disk, std::uint32_t action) {
    RecordWords& words = store.disks_[disk].words;
    if (action != RaidDiskAction::SPARE || store.arrayOfDisk(disk) != 0xFFFFFFFF) {
        return false;
    }
    for (unsigned a = 0; a < store.arrays_.size(); ++a) {
        auto& members = store.arrays_[a].members;
        if (store.arrays_[a].words[Array::STATE] != RaidArrayState::DEGRADED) {
            continue;
        }
        auto failed = std::find_if(members.begin(), members.end(), [&](unsigned member) {
            return (store.disks_[member].words[Disk::STATE_FLAGS] & RaidDiskState::FAILED) != 0;
        });
        if (failed == members.end() || totalBlocks(words) < totalBlocks(store.disks_[*failed].words)) {
            continue;
        }
        // The spare takes the failed member's place; the failed disk leaves the array.
        store.disks_[*failed].words[Disk::USAGE] = RaidDiskUsage::AVAILABLE;
        *failed = disk;
        words[Disk::USAGE] = RaidDiskUsage::ARRAY_MEMBER;
        startRebuild(store, a);
        return true;
    }
    return false;
}

void VolumeActionRules::VolumeRecordRead(RaidConfigStore& store, unsigned v) {
    auto& volume = store.volumes_[v];
    std::uint32_t& state = volume.words[Volume::STATE];
    if (!longChange(state)) {
        return;
    }
    std::uint32_t& progress = volume.deviceConfig[DeviceConfig::MIGR_PERCENT];
    progress = std::min(PROGRESS_DONE, progress + PROGRESS_STEP);
    if (progress < PROGRESS_DONE) {
        return;
    }
    if (state == RaidVolumeState::INITIALIZING) {
        volume.words[Volume::INIT_STATE] = RaidInitState::INITIALIZED;
    }
    bool rebuilt = state == RaidVolumeState::REBUILDING;
    state = RaidVolumeState::NORMAL;
    progress = 0;
    if (!rebuilt) {
        return;
    }
    for (const auto& other : store.volumes_) {
        if (other.array == volume.array && other.words[Volume::STATE] == RaidVolumeState::REBUILDING) {
            return;
        }
    }
    store.arrays_[volume.array].words[Array::STATE] = RaidArrayState::NORMAL;
}

void VolumeActionRules::FailMemberDisk(RaidConfigStore& store, unsigned disk) {
    if (disk >= store.disks_.size() || store.arrayOfDisk(disk) == 0xFFFFFFFF) {
        throw std::invalid_argument("disk " + std::to_string(disk) + " is no array member");
    }
    unsigned array = store.arrayOfDisk(disk);
    store.disks_[disk].words[Disk::STATE_FLAGS] |= RaidDiskState::FAILED;
    bool degraded = false;
    for (auto& volume : store.volumes_) {
        if (volume.array != array) {
            continue;
        }
        std::uint32_t& state = volume.words[Volume::STATE];
        bool redundant = volume.words[Volume::RAID_LEVEL] != 0;
        bool alreadyDegraded = state == RaidVolumeState::DEGRADED || state == RaidVolumeState::REBUILDING ||
                               state == RaidVolumeState::FAILED;
        state = redundant && !alreadyDegraded ? RaidVolumeState::DEGRADED : RaidVolumeState::FAILED;
        degraded = degraded || state == RaidVolumeState::DEGRADED;
        volume.deviceConfig[DeviceConfig::MIGR_PERCENT] = 0;
    }
    // Only a degraded array can be rebuilt; a failed one stays as it was.
    if (degraded) {
        store.arrays_[array].words[Array::STATE] = RaidArrayState::DEGRADED;
    }
}

std::uint32_t VolumeActionRules::CheckName(const RaidConfigStore& store, unsigned volume,
                                           const std::vector<std::uint8_t>& name) {
    std::string text;
    for (std::uint8_t byte : name) {
        if (byte == 0) {
            break;
        }
        if (byte < 0x20 || byte > 0x7E || byte == '\\') {
            return RaidStatus::INVALID_PARAMETER;
        }
        text.push_back(static_cast<char>(byte));
    }
    if (text.empty() || text.front() == ' ') {
        return RaidStatus::INVALID_PARAMETER;
    }
    for (unsigned v = 0; v < store.volumes_.size(); ++v) {
        if (v != volume && store.VolumeName(v) == text) {
            return RaidStatus::INVALID_PARAMETER;
        }
    }
    return RaidStatus::OK;
}

} // namespace Sim
