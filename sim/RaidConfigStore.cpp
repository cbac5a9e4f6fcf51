/*
 * Holds a simulated RAID controller's configuration as lists of 32-bit words and answers record
 * and field requests on it. A read copies the stored words and then overlays values that follow
 * from the lists, such as counts, ordinals and free space, so these cannot drift from the lists. A
 * write stages values in place; writing the controller's trigger word starts a change, which runs
 * at once or stays pending for a set number of controller-record reads. Its result then appears in
 * the controller's error word. Array and volume ordinals are positions in the lists, so removing
 * an entry renumbers those after it.
 */
#include "RaidConfigStore.h"

#include "AtaIdentify.h"
#include "VolumeActionRules.h"
#include "VolumeCreation.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Sim {

using namespace RaidGroups;

namespace {

// Texts are NUL-padded byte fields laid over consecutive little-endian words.
void putText(RecordWords& words, unsigned first, std::size_t width, const std::string& text) {
    // The zero-filled buffer means a shorter text also clears the tail of a longer one stored
    // before. Text longer than the field is cut at its width, leaving no terminating NUL.
    std::vector<std::uint8_t> bytes(width, 0);
    std::memcpy(bytes.data(), text.data(), std::min(width, text.size()));
    for (std::size_t i = 0; i < width; ++i) {
        std::uint32_t& word = words.at(first + i / 4);
        unsigned shift = static_cast<unsigned>(i % 4) * 8;
        // Replaces one byte and keeps the other three. Byte 5 of a field, for example, goes to
        // word first + 1 with a shift of 8, that is, bits 8 to 15.
        word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(bytes[i]) << shift);
    }
}

// Stops at the first NUL or at the field's width, so a text that fills its field completely is
// read back whole without a terminator.
std::string getText(const RecordWords& words, unsigned first, std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < width; ++i) {
        auto byte = static_cast<char>((words.at(first + i / 4) >> ((i % 4) * 8)) & 0xFF);
        if (byte == '\0') {
            break;
        }
        text.push_back(byte);
    }
    return text;
}

// Does no size check: data must hold at least word * 4 + 4 bytes. Callers in this store test the
// length first.
std::uint32_t wordOf(const std::vector<std::uint8_t>& data, std::size_t word) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(data[word * 4 + i]) << (8 * i);
    }
    return value;
}

// One bound of a record, as every record the driver sends respects it.
struct Bound {
    std::uint32_t group;
    unsigned word;
    enum { AtLeast, AtMost, AtMostOrNone, NotNegative, RaidLevel } test;
    // Not used by NotNegative and RaidLevel, whose table entries carry 0 here.
    std::uint32_t limit;
};

// Word 0 is the record's length in bytes, as build fills it in. BoundViolation reports the first
// broken entry in table order. The controller's count limits also cap the store itself: adding a
// 25th volume, a 1025th disk or a 13th array fails its check.
const Bound BOUNDS[] = {
    {CONTROLLER, 0, Bound::AtLeast, 220},
    {CONTROLLER, Controller::NUM_VOLUMES, Bound::AtMost, 24},
    {CONTROLLER, Controller::NUM_DISKS, Bound::AtMost, 1024},
    {CONTROLLER, Controller::NUM_ARRAYS, Bound::AtMost, 12},
    {CONTROLLER, Controller::VOLUME_ACTIONS_PENDING, Bound::NotNegative, 0},
    {CONTROLLER, Controller::DISK_ACTIONS_PENDING, Bound::NotNegative, 0},
    {VOLUME, 0, Bound::AtLeast, 132},
    {VOLUME, Volume::RAID_LEVEL, Bound::RaidLevel, 0},
    {VOLUME, Volume::BYTES_PER_BLOCK, Bound::AtMost, 102400},
    {VOLUME, Volume::SIZE_MB, Bound::AtMost, 0x40000000},
    {VOLUME, Volume::STRIP_KB, Bound::AtMost, 1024},
    {VOLUME, Volume::NUM_MEMBERS, Bound::AtMost, 255},
    {VOLUME, Volume::NUM_DOMAINS, Bound::AtMost, 255},
    {VOLUME, Volume::ARRAY_ORD, Bound::AtMost, 12},
    {VOLUME, Volume::BYTES_PER_PHYS_BLOCK, Bound::AtMost, 0x100000},
    {VOLUME, 32, Bound::AtMost, 100000},
    {DISK, 46, Bound::AtMost, 255},
    {DISK, Disk::ARRAY_ORD, Bound::AtMostOrNone, 12},
    {NEW_VOLUME, 0, Bound::AtLeast, 48},
    {NEW_VOLUME, 5, Bound::AtMost, 0x40000000},
    {NEW_VOLUME, 6, Bound::AtMost, 128},
    {NEW_VOLUME, 7, Bound::AtMost, 10},
    {NEW_VOLUME, 8, Bound::AtMost, 255},
    {NEW_VOLUME, 9, Bound::AtMost, 3},
    {ARRAY, 0, Bound::AtLeast, 48},
    {ARRAY, Array::NUM_DISKS, Bound::AtMost, 1024},
    {ARRAY, Array::NUM_VOLUMES, Bound::AtMost, 1024},
    {ARRAY, Array::FREE_MB, Bound::AtMost, 0x40000000},
    {ARRAY, Array::TOTAL_MB, Bound::AtMost, 0x40000000},
    {ARRAY_MEMBER, 0, Bound::AtLeast, 20},
    {DEVICE_INFO, 0, Bound::AtLeast, 24},
    {DEVICE_INFO, DeviceInfo::BLOCK_SIZE, Bound::AtMost, 0x1FFFFFFF},
    {DEVICE_CONFIG, 0, Bound::AtLeast, 208},
    {DEVICE_CONFIG, DeviceConfig::MIGR_PERCENT, Bound::AtMost, 10000},
    {DEVICE_CONFIG, DeviceConfig::SIZE_MB, Bound::AtMost, 0x40000000},
};

bool holds(const Bound& bound, std::uint32_t value) {
    switch (bound.test) {
    case Bound::AtLeast:
        return value >= bound.limit;
    case Bound::AtMost:
        return value <= bound.limit;
    case Bound::AtMostOrNone:
        // All ones is NO_ARRAY, which the disk record of a disk outside any array carries, so it
        // has to pass although it is above the limit.
        return value <= bound.limit || value == 0xFFFFFFFF;
    case Bound::NotNegative:
        // The pending counts are read as signed numbers: 0x7FFFFFFF passes and 0x80000000 does
        // not.
        return static_cast<std::int32_t>(value) >= 0;
    case Bound::RaidLevel:
        return value == 0 || value == 1 || value == 3 || value == 5 || value == 10;
    }
    return false;
}

constexpr std::uint32_t NO_ARRAY = 0xFFFFFFFF;

} // namespace

RaidConfigStore::RaidConfigStore() : RaidConfigStore(Options{}) {}

RaidConfigStore::RaidConfigStore(Options options) : RaidConfigStore(options, nullptr) {}

// The two fixed records get their full length here because build and storedWord index them without
// checking their size.
RaidConfigStore::RaidConfigStore(Options options, std::shared_ptr<const SimController> controller)
    : options_(options), model_(std::move(controller)), controller_(CONTROLLER_WORDS, 0),
      newVolume_(NEW_VOLUME_WORDS, 0) {}

// Returns an empty string when the record keeps its bounds, otherwise a text about the first one
// broken.
std::string RaidConfigStore::BoundViolation(std::uint32_t group, const RecordWords& record) {
    for (const Bound& bound : BOUNDS) {
        // Bounds on words past the record's end are skipped, so a shortened disk record is judged
        // by the words it has.
        if (bound.group != group || bound.word >= record.size()) {
            continue;
        }
        if (!holds(bound, record[bound.word])) {
            return "group " + std::to_string(group) + " word " + std::to_string(bound.word) + " is " +
                   std::to_string(record[bound.word]) + ", out of its bound " + std::to_string(bound.limit);
        }
    }
    return std::string();
}

// Zero means that the group does not exist; ReadRecord, ReadField and storedWord use it as that
// test. The disk size follows the shortDiskRecord option, so the size reported and the record
// built agree.
std::uint32_t RaidConfigStore::RecordBytes(std::uint32_t group) const {
    switch (group) {
    case CONTROLLER:
        return CONTROLLER_WORDS * 4;
    case VOLUME:
        return VOLUME_WORDS * 4;
    case DISK:
        return (options_.shortDiskRecord ? SHORT_DISK_WORDS : DISK_WORDS) * 4;
    case NEW_VOLUME:
        return NEW_VOLUME_WORDS * 4;
    case ARRAY:
        return ARRAY_WORDS * 4;
    case ARRAY_MEMBER:
        return MEMBER_WORDS * 4;
    case DEVICE_INFO:
        return DEVICE_INFO_WORDS * 4;
    case DEVICE_CONFIG:
        return DEVICE_CONFIG_WORDS * 4;
    case REFRESH_PARTITIONS:
        return 1;
    default:
        return 0;
    }
}

std::string RaidConfigStore::VolumeName(unsigned volume) const {
    return getText(volumes_.at(volume).words, Volume::NAME, 16);
}

std::string RaidConfigStore::NewVolumeName() const {
    return getText(newVolume_, 1, 16);
}

std::string RaidConfigStore::DiskSerialNumber(unsigned disk) const {
    return getText(disks_.at(disk).words, Disk::SERIAL, 20);
}

std::string RaidConfigStore::JournalingDriveSerial(unsigned volume) const {
    return getText(volumes_.at(volume).deviceConfig, DeviceConfig::JOURNALING_SERIAL, 20);
}

// Names the drive by its serial number, not by its ordinal. Passing no disk writes an empty text,
// which clears the whole field.
void RaidConfigStore::SetJournalingDrive(unsigned volume, std::optional<unsigned> disk) {
    putText(volumes_.at(volume).deviceConfig, DeviceConfig::JOURNALING_SERIAL, 20,
            disk ? DiskSerialNumber(*disk) : std::string());
}

// Membership is kept in the arrays' member lists alone; the ordinal in a disk record is worked out
// here whenever that record is built.
std::uint32_t RaidConfigStore::arrayOfDisk(unsigned disk) const {
    for (std::size_t a = 0; a < arrays_.size(); ++a) {
        const auto& members = arrays_[a].members;
        if (std::find(members.begin(), members.end(), disk) != members.end()) {
            return static_cast<std::uint32_t>(a);
        }
    }
    return NO_ARRAY;
}

// Makes the record as a reader sees it: stored words first, derived words on top. Returns false
// for an unknown group or an index out of range, and then leaves record untouched. It changes
// nothing in the store, so the checks can call it freely without using up a pending change's
// reads.
bool RaidConfigStore::build(std::uint32_t group, std::uint32_t index1, std::uint32_t index2,
                            RecordWords& record) const {
    switch (group) {
    case CONTROLLER: {
        record = controller_;
        record[0] = CONTROLLER_WORDS * 4;
        record[Controller::NUM_VOLUMES] = static_cast<std::uint32_t>(volumes_.size());
        record[Controller::NUM_DISKS] = static_cast<std::uint32_t>(disks_.size());
        record[Controller::NUM_ARRAYS] = static_cast<std::uint32_t>(arrays_.size());
        record[Controller::VOLUME_ACTIONS_PENDING] = pending_ ? pending_->volumeActions : 0;
        record[Controller::DISK_ACTIONS_PENDING] = pending_ ? pending_->diskActions : 0;
        return true;
    }
    case VOLUME: {
        if (index1 >= volumes_.size()) {
            return false;
        }
        const VolumeEntry& volume = volumes_[index1];
        record = volume.words;
        record[0] = VOLUME_WORDS * 4;
        // The at() throws if the volume's array ordinal is stale, which is why removeArray has to
        // renumber the volumes that remain.
        record[Volume::NUM_MEMBERS] = static_cast<std::uint32_t>(arrays_.at(volume.array).members.size());
        record[Volume::ARRAY_ORD] = volume.array;
        return true;
    }
    case DISK: {
        if (index1 >= disks_.size()) {
            return false;
        }
        record = disks_[index1].words;
        // Runs on the full-length copy, before the record is shortened, so all the words it writes
        // exist. The stored entry itself stays as it was.
        followPortDisk(disks_[index1], record);
        record.resize(options_.shortDiskRecord ? SHORT_DISK_WORDS : DISK_WORDS);
        record[0] = RecordBytes(DISK);
        record[Disk::ARRAY_ORD] = arrayOfDisk(index1);
        return true;
    }
    case NEW_VOLUME:
        record = newVolume_;
        record[0] = NEW_VOLUME_WORDS * 4;
        return true;
    case ARRAY: {
        if (index1 >= arrays_.size()) {
            return false;
        }
        const ArrayEntry& array = arrays_[index1];
        record = array.words;
        record[0] = ARRAY_WORDS * 4;
        record[Array::NUM_DISKS] = static_cast<std::uint32_t>(array.members.size());
        // Summed in 64 bits because four volumes of the largest size allowed, 0x40000000 MB,
        // already add up to 2^32 and would wrap to 0.
        std::uint64_t used = 0;
        std::uint32_t count = 0;
        for (const VolumeEntry& volume : volumes_) {
            if (volume.array == index1) {
                used += volume.words[Volume::SIZE_MB];
                ++count;
            }
        }
        record[Array::NUM_VOLUMES] = count;
        std::uint64_t total = record[Array::TOTAL_MB];
        // With a total of 1000 MB and volumes of 300 and 200 MB this gives 500. If the volumes
        // exceed the total it gives 0 instead of a wrapped value.
        record[Array::FREE_MB] = static_cast<std::uint32_t>(total > used ? total - used : 0);
        record[Array::ORDINAL] = index1;
        return true;
    }
    case ARRAY_MEMBER: {
        if (index1 >= arrays_.size() || index2 >= arrays_[index1].members.size()) {
            return false;
        }
        record.assign(MEMBER_WORDS, 0);
        record[0] = MEMBER_WORDS * 4;
        // The member record has room for 16 bytes of the serial number, while the disk record
        // holds 20.
        putText(record, 1, 16, DiskSerialNumber(arrays_[index1].members[index2]).substr(0, 16));
        return true;
    }
    case DEVICE_INFO: {
        if (index1 >= volumes_.size()) {
            return false;
        }
        record = volumes_[index1].deviceInfo;
        record[0] = DEVICE_INFO_WORDS * 4;
        record[DeviceInfo::BLOCK_SIZE] = volumes_[index1].words[Volume::BYTES_PER_BLOCK];
        return true;
    }
    case DEVICE_CONFIG: {
        if (index1 >= volumes_.size()) {
            return false;
        }
        const VolumeEntry& volume = volumes_[index1];
        record = volume.deviceConfig;
        record[0] = DEVICE_CONFIG_WORDS * 4;
        record[DeviceConfig::SIZE_MB] = volume.words[Volume::SIZE_MB];
        // The name is stored once, in the volume's words, and copied here as four words of four
        // bytes, so both records show the same name after a rename.
        for (unsigned i = 0; i < 4; ++i) {
            record[DeviceConfig::NAME + i] = volume.words[Volume::NAME + i];
        }
        return true;
    }
    case REFRESH_PARTITIONS:
        record.assign(1, 0);
        return true;
    default:
        return false;
    }
}

// Besides answering, a successful read moves the simulation on: a controller read counts down the
// pending change, and volume and partition reads have effects of their own. ReadField has none of
// these effects.
std::uint32_t RaidConfigStore::ReadRecord(std::uint32_t group, std::uint32_t index1, std::uint32_t index2,
                                          RecordWords& record) {
    if (RecordBytes(group) == 0) {
        return RaidStatus::INVALID_GROUP;
    }
    if (group == REFRESH_PARTITIONS && controllerRules_.PartitionRefreshStatus() != RaidStatus::OK) {
        return controllerRules_.PartitionRefreshStatus();
    }
    if (group == VOLUME) {
        // Called before the record is built, so changes it makes to the store are visible in this
        // very reply. VolumeRecordRead below runs after the build and can affect later reads only.
        modification_.OnVolumeRead(*this, index1);
    }
    if (!build(group, index1, index2, record)) {
        return RaidStatus::TABLE_ERROR;
    }
    // The second index matters for array members alone. For other groups it is taken as 0, the
    // same way BreakWord forms its key, so a broken word is found whatever index2 the caller
    // sends.
    std::uint32_t member = group == ARRAY_MEMBER ? index2 : 0;
    // Broken words are laid over the finished copy. They reach record reads but not ReadField or
    // the bound checks, which work from build directly.
    for (const auto& [key, value] : brokenWords_) {
        const auto& [brokenGroup, brokenIndex1, brokenIndex2, word] = key;
        if (brokenGroup == group && brokenIndex1 == index1 && brokenIndex2 == member &&
            word < record.size()) {
            record[word] = value;
        }
    }
    if (group == CONTROLLER && pending_) {
        // Counted after the record was built, so the last counted read still shows the actions as
        // pending. With readsLeft at 1, this read reports the pending action, and the next one
        // reports none, along with the result.
        if (--pending_->readsLeft == 0) {
            // Copied and cleared before completing, so the store no longer counts as busy while
            // the change is applied, and complete does not refer to a value that reset has
            // destroyed.
            PendingChange ended = *pending_;
            pending_.reset();
            complete(ended);
        }
    } else if (group == REFRESH_PARTITIONS) {
        ++partitionRefreshes_;
    } else if (group == VOLUME) {
        VolumeActionRules::VolumeRecordRead(*this, index1);
    }
    return RaidStatus::OK;
}

void RaidConfigStore::BreakWord(std::uint32_t group, std::uint32_t index1, std::uint32_t index2,
                                unsigned word, std::uint32_t value) {
    // Breaking the same word again replaces the earlier value.
    brokenWords_[{group, index1, group == ARRAY_MEMBER ? index2 : 0, word}] = value;
}

// Finds the stored word behind a field number, or returns null with the reason in status. The
// pointer leads into the store's own vectors, so it must not be kept across adding or removing
// volumes or disks.
std::uint32_t* RaidConfigStore::storedWord(std::uint32_t group, std::uint32_t index1, std::uint32_t field,
                                           std::uint32_t* status) {
    RecordWords* words = nullptr;
    std::uint32_t base = 0;
    // Words that build overwrites. A value stored there would never be seen, so writing them is
    // refused instead of silently lost.
    std::vector<unsigned> derived;
    switch (group) {
    case CONTROLLER:
        words = &controller_;
        base = CONTROLLER_FIELD_BASE;
        derived = {0,
                   Controller::NUM_VOLUMES,
                   Controller::NUM_DISKS,
                   Controller::NUM_ARRAYS,
                   Controller::VOLUME_ACTIONS_PENDING,
                   Controller::DISK_ACTIONS_PENDING};
        break;
    case VOLUME:
        if (index1 >= volumes_.size()) {
            *status = RaidStatus::TABLE_ERROR;
            return nullptr;
        }
        words = &volumes_[index1].words;
        base = VOLUME_FIELD_BASE;
        derived = {0, Volume::NUM_MEMBERS, Volume::ARRAY_ORD};
        break;
    case DISK:
        if (index1 >= disks_.size()) {
            *status = RaidStatus::TABLE_ERROR;
            return nullptr;
        }
        words = &disks_[index1].words;
        base = DISK_FIELD_BASE;
        derived = {0, Disk::ARRAY_ORD};
        break;
    // Groups without a field base end here: an existing group gets INVALID_REQUEST, an unknown one
    // INVALID_GROUP.
    default:
        *status = RecordBytes(group) == 0 ? RaidStatus::INVALID_GROUP : RaidStatus::INVALID_REQUEST;
        return nullptr;
    }
    // Taken from the reported size, not from the stored vector. With short disk records the fields
    // past the short end are therefore refused, even though the stored words go further.
    std::uint32_t recordWords = RecordBytes(group) / 4;
    // The comparison with base comes first so that the subtraction cannot wrap below zero.
    if (field < base || field - base >= recordWords) {
        *status = RaidStatus::NO_SUCH_FIELD;
        return nullptr;
    }
    unsigned word = field - base;
    if (std::find(derived.begin(), derived.end(), word) != derived.end()) {
        *status = RaidStatus::INVALID_REQUEST;
        return nullptr;
    }
    *status = RaidStatus::OK;
    return &(*words)[word];
}

// Reads from the built record, so derived words such as counts can be read here although
// storedWord refuses to write them.
std::uint32_t RaidConfigStore::ReadField(std::uint32_t group, std::uint32_t index1, std::uint32_t field,
                                         std::uint32_t& value) {
    std::uint32_t base = group == CONTROLLER ? CONTROLLER_FIELD_BASE
                         : group == VOLUME   ? VOLUME_FIELD_BASE
                         : group == DISK     ? DISK_FIELD_BASE
                                             : 0;
    // Zero stands for a group that has no single-field access.
    if (base == 0) {
        return RecordBytes(group) == 0 ? RaidStatus::INVALID_GROUP : RaidStatus::INVALID_REQUEST;
    }
    RecordWords record;
    if (!build(group, index1, 0, record)) {
        return RaidStatus::TABLE_ERROR;
    }
    if (field < base || field - base >= record.size()) {
        return RaidStatus::NO_SUCH_FIELD;
    }
    value = record[field - base];
    return RaidStatus::OK;
}

// A refused write leaves the stored value as it was. OK means that the value was accepted; for the
// trigger word it says nothing about the change's success, which is reported through the
// controller's error word.
std::uint32_t RaidConfigStore::WriteField(std::uint32_t group, std::uint32_t index1, std::uint32_t field,
                                          const std::vector<std::uint8_t>& data) {
    if (group == DEVICE_CONFIG) {
        if (index1 >= volumes_.size()) {
            return RaidStatus::TABLE_ERROR;
        }
        VolumeEntry& volume = volumes_[index1];
        if (field == FIELD_DEVICE_NAME) {
            // The length is tested first, so the name check and the four wordOf calls below get
            // exactly 16 bytes.
            if (data.size() != 16 || VolumeActionRules::CheckName(*this, index1, data) != RaidStatus::OK) {
                return RaidStatus::INVALID_PARAMETER;
            }
            // One name: the volume record's and the device configuration's.
            for (unsigned i = 0; i < 4; ++i) {
                volume.words[Volume::NAME + i] = wordOf(data, i);
            }
            return RaidStatus::OK;
        }
        if (field == FIELD_DEVICE_ACTION) {
            if (data.size() != 4) {
                return RaidStatus::INVALID_PARAMETER;
            }
            volume.actionParameter = wordOf(data, 0);
            return RaidStatus::OK;
        }
        return RaidStatus::NO_SUCH_FIELD;
    }
    std::uint32_t status = RaidStatus::OK;
    std::uint32_t* word = storedWord(group, index1, field, &status);
    if (word == nullptr) {
        return status;
    }
    if (data.size() != 4) {
        return RaidStatus::INVALID_PARAMETER;
    }
    if (group == CONTROLLER && ControllerActionRules::CheckControllerWord(
                                   field - CONTROLLER_FIELD_BASE, wordOf(data, 0)) != RaidStatus::OK) {
        return RaidStatus::INVALID_PARAMETER;
    }
    // The bounds apply to a built record, so the value is stored first, the record built and
    // checked, and the old value put back if a bound is broken. For instance, a volume's strip
    // size of 2048 fails the limit of 1024 and is undone.
    std::uint32_t previous = *word;
    *word = wordOf(data, 0);
    RecordWords record;
    build(group, index1, 0, record);
    if (!BoundViolation(group, record).empty()) {
        *word = previous;
        return RaidStatus::INVALID_PARAMETER;
    }
    if (group == CONTROLLER && field == CONTROLLER_FIELD_BASE + Controller::ERROR_NUM) {
        // Once the error word has been written, a refusal no longer holds it, and a change still
        // pending may show its result there when it ends.
        refusalShown_ = false;
    }
    if (group == CONTROLLER && field == CONTROLLER_FIELD_BASE + Controller::TRIGGER) {
        trigger(*word);
    }
    return RaidStatus::OK;
}

// Stages the description of a new volume and creates nothing; a trigger has to follow. The size
// and bounds are checked on a local copy, so a refused write keeps the previous description. Word
// 0 is checked as sent, but build replaces it on reading.
std::uint32_t RaidConfigStore::WriteNewVolume(const std::vector<std::uint8_t>& data) {
    if (data.size() != NEW_VOLUME_WORDS * 4) {
        return RaidStatus::INVALID_PARAMETER;
    }
    RecordWords record(NEW_VOLUME_WORDS);
    for (unsigned i = 0; i < NEW_VOLUME_WORDS; ++i) {
        record[i] = wordOf(data, i);
    }
    if (!BoundViolation(NEW_VOLUME, record).empty()) {
        return RaidStatus::INVALID_PARAMETER;
    }
    newVolume_ = record;
    return RaidStatus::OK;
}

// Simulates a change started by someone else: it makes the store busy and ends without a result.
// With two disk actions and three reads, three controller reads show 2 pending and the fourth
// shows 0; triggers in between are refused.
void RaidConfigStore::StartForeignChange(std::uint32_t diskActions, std::uint32_t volumeActions,
                                         unsigned reads) {
    // Zero reads must be kept out because ReadRecord decrements before comparing, and the unsigned
    // counter would wrap. Counts that are negative as signed numbers would break the controller
    // record's own bounds.
    if (pending_ || reads == 0 || (diskActions == 0 && volumeActions == 0) ||
        static_cast<std::int32_t>(diskActions) < 0 || static_cast<std::int32_t>(volumeActions) < 0) {
        throw std::invalid_argument("a foreign change needs pending actions, reads and no change pending");
    }
    PendingChange change;
    change.foreign = true;
    change.diskActions = diskActions;
    change.volumeActions = volumeActions;
    change.readsLeft = reads;
    pending_ = change;
}

void RaidConfigStore::trigger(std::uint32_t code) {
    // Logged before any decision, so refused triggers and NONE are in the list too.
    triggers_.push_back(code);
    if (pending_) {
        // If both kinds of action are pending, the disk actions decide the code.
        std::uint32_t refusal = pending_->diskActions != 0 ? RaidCfgStatus::DISK_ACTIONS_IN_PROGRESS
                                                           : RaidCfgStatus::VOLUME_ACTIONS_IN_PROGRESS;
        controller_[Controller::ERROR_NUM] = refusal;
        // Keeps the refusal readable: when the pending change ends, complete must not overwrite it
        // with its own result. The pending change itself goes on undisturbed.
        refusalShown_ = true;
        outcomes_.push_back({code, refusal, true});
        return;
    }
    // Starts nothing, takes no scripted result and leaves the error word alone.
    if (code == RaidTrigger::NONE) {
        outcomes_.push_back({code, RaidCfgStatus::NONE, false});
        return;
    }
    PendingChange change;
    change.trigger = code;
    // Each trigger that starts a change takes one scripted result, in order, at the time of the
    // trigger and not when the change ends.
    if (!scriptedErrorNums_.empty()) {
        change.script = scriptedErrorNums_.front();
        scriptedErrorNums_.pop_front();
    }
    change.diskActions = code == RaidTrigger::DISK_ACTIONS ? 1 : 0;
    // Every trigger other than DISK_ACTIONS counts as one pending volume action, the parsing ones
    // included.
    change.volumeActions = code == RaidTrigger::DISK_ACTIONS ? 0 : 1;
    change.readsLeft = pendingReadsAfterTrigger_;
    refusalShown_ = false;
    // With no reads to wait for, the change ends inside the trigger write, and the very next
    // controller read shows its result.
    if (change.readsLeft == 0) {
        complete(change);
    } else {
        pending_ = change;
    }
}

// Applies the change and returns the code to report. A script holding NONE still lets the work run
// but hides its result: if a disk action turns out illegal, NONE is reported all the same.
std::uint32_t RaidConfigStore::outcomeOf(const PendingChange& change) {
    // A scripted failure leaves the configuration as it was.
    if (change.script && *change.script != RaidCfgStatus::NONE) {
        return *change.script;
    }
    // Stays in force for triggers that no case below handles.
    std::uint32_t outcome = RaidCfgStatus::NOT_IMPLEMENTED;
    switch (change.trigger) {
    case RaidTrigger::DISK_ACTIONS:
        outcome = applyDiskActions();
        break;
    case RaidTrigger::VOLUME_ACTIONS:
        outcome = applyVolumeActions();
        break;
    case RaidTrigger::PARSE_CREATION:
        outcome = VolumeCreation::Parse(*this);
        break;
    case RaidTrigger::CREATE_VOLUME:
    case RaidTrigger::CREATE_VOLUME_FROM_DISK:
        outcome = VolumeCreation::Create(*this, change.trigger == RaidTrigger::CREATE_VOLUME_FROM_DISK);
        break;
    case RaidTrigger::PARSE_EXPAND:
    case RaidTrigger::EXPAND_ARRAY:
    case RaidTrigger::PARSE_MIGRATION:
    case RaidTrigger::MIGRATE_VOLUME:
        outcome = modification_.Trigger(*this, change.trigger);
        break;
    default:
        // Resetting is not played.
        break;
    }
    return change.script ? *change.script : outcome;
}

// A foreign change leaves neither a log entry nor an error code. For the others the log gets the
// result in any case, even when a refusal still occupies the error word.
void RaidConfigStore::complete(const PendingChange& change) {
    if (change.foreign) {
        return;
    }
    std::uint32_t outcome = outcomeOf(change);
    outcomes_.push_back({change.trigger, outcome, false});
    if (!refusalShown_) {
        controller_[Controller::ERROR_NUM] = outcome;
    }
}

std::uint32_t RaidConfigStore::applyDiskActions() {
    using namespace RaidDiskState;
    std::uint32_t outcome = RaidCfgStatus::NONE;
    if (refusesStagedDiskActions()) {
        // The whole batch is dropped and no action applied. The staged words are cleared as well,
        // so the next trigger does not find them again.
        for (DiskEntry& disk : disks_) {
            disk.words[Disk::STAGED_ACTION] = 0;
        }
        return RaidCfgStatus::ILLEGAL_DISK_ACTION;
    }
    for (unsigned d = 0; d < disks_.size(); ++d) {
        RecordWords& words = disks_[d].words;
        std::uint32_t action = words[Disk::STAGED_ACTION];
        if (action == 0) {
            continue;
        }
        // Cleared before the action is carried out, so it runs once whichever branch handles it.
        words[Disk::STAGED_ACTION] = 0;
        // The volume rules get the first chance at the action; the plain handling below is for
        // what they do not take.
        if (VolumeActionRules::TakeDiskAction(*this, d, action)) {
            continue;
        }
        // These references stay valid through removeFromArray, which alters the arrays and volumes
        // but not the list of disks.
        std::uint32_t& flags = words[Disk::STATE_FLAGS];
        std::uint32_t& usage = words[Disk::USAGE];
        switch (action) {
        case RaidDiskAction::CLAIM:
        case RaidDiskAction::UNKNOWN:
            usage = RaidDiskUsage::AVAILABLE;
            break;
        case RaidDiskAction::PASS_THROUGH:
            // Taking out the last member also removes the array and its volumes.
            removeFromArray(d);
            usage = RaidDiskUsage::PASS_THROUGH;
            break;
        case RaidDiskAction::FAILED:
            flags |= FAILED;
            break;
        case RaidDiskAction::NORMAL:
            flags &= ~(FAILED | SMART_EVENT | OFFLINE | MANUAL_OFFLINE);
            break;
        case RaidDiskAction::SPARE:
            usage = RaidDiskUsage::SPARE;
            break;
        case RaidDiskAction::JOURNALING:
            usage = RaidDiskUsage::JOURNALING;
            break;
        case RaidDiskAction::LOCATE:
            words[Disk::LED_STATE] = 1;
            break;
        case RaidDiskAction::REMOVE: // prepare for removal
            flags |= OFFLINE;
            break;
        case RaidDiskAction::OFFLINE:
            flags |= MANUAL_OFFLINE;
            break;
        case RaidDiskAction::ONLINE:
            flags &= ~(MANUAL_OFFLINE | OFFLINE);
            break;
        case RaidDiskAction::ERASE_CONFIG: // erase the RAID metadata
            removeFromArray(d);
            usage = RaidDiskUsage::AVAILABLE;
            break;
        case RaidDiskAction::DISABLE_WRITE_CACHE:
            words[Disk::WRITE_CACHE] = 0;
            break;
        case RaidDiskAction::SET_SMART_EVENT:
            flags |= SMART_EVENT;
            break;
        case RaidDiskAction::RESET_SMART_EVENT:
            flags &= ~SMART_EVENT;
            break;
        default:
            // One unknown action sets the result for the batch, but the other disks' actions are
            // still applied.
            outcome = RaidCfgStatus::ILLEGAL_DISK_ACTION;
            break;
        }
    }
    return outcome;
}

std::uint32_t RaidConfigStore::applyVolumeActions() {
    return VolumeActionRules::ApplyVolumeActions(*this);
}

void RaidConfigStore::FailMemberDisk(unsigned disk) {
    VolumeActionRules::FailMemberDisk(*this, disk);
}

void RaidConfigStore::removeVolume(unsigned volume) {
    volumes_.erase(volumes_.begin() + volume);
}

// Removes the array with its volumes and moves higher ordinals down. With volumes in arrays 0, 1
// and 2, removing array 1 leaves volumes in 0 and 1. The usage words of the disks are not touched
// here.
void RaidConfigStore::removeArray(unsigned array) {
    // Goes from the end so that erasing a volume does not shift those still to be visited.
    for (std::size_t v = volumes_.size(); v-- > 0;) {
        if (volumes_[v].array == array) {
            removeVolume(static_cast<unsigned>(v));
        } else if (volumes_[v].array > array) {
            --volumes_[v].array;
        }
    }
    arrays_.erase(arrays_.begin() + array);
}

void RaidConfigStore::removeFromArray(unsigned disk) {
    std::uint32_t array = arrayOfDisk(disk);
    if (array == NO_ARRAY) {
        return;
    }
    auto& members = arrays_[array].members;
    // The search cannot fail, as arrayOfDisk has just found the disk in this list.
    members.erase(std::find(members.begin(), members.end(), disk));
    if (members.empty()) {
        // The members reference is dead after this call, because the array that held the list is
        // gone.
        removeArray(array);
    }
}

// Throws std::invalid_argument if the record is missing or breaks a bound. The Add methods call it
// after appending, since build works from the lists.
void RaidConfigStore::checkBuilt(std::uint32_t group, std::uint32_t index1, std::uint32_t index2) const {
    RecordWords record;
    if (!build(group, index1, index2, record)) {
        throw std::invalid_argument("no record " + std::to_string(index1) + " in group " +
                                    std::to_string(group));
    }
    std::string violation = BoundViolation(group, record);
    if (!violation.empty()) {
        throw std::invalid_argument(violation);
    }
}

namespace {

RaidDiskSpec specOfPortDisk(const SataDisk& disk, std::size_t port, std::uint32_t usage) {
    RaidDiskSpec wanted;
    wanted.serialNumber =
        AtaIdentify::TrimmedText(disk.identify, AtaIdentify::WORD_SERIAL, AtaIdentify::SERIAL_WORDS);
    wanted.modelNumber =
        AtaIdentify::TrimmedText(disk.identify, AtaIdentify::WORD_MODEL, AtaIdentify::MODEL_WORDS);
    wanted.firmwareRevision =
        AtaIdentify::TrimmedText(disk.identify, AtaIdentify::WORD_FIRMWARE, AtaIdentify::FIRMWARE_WORDS);
    wanted.totalBlocks = AtaIdentify::Sectors(disk.identify);
    wanted.port = static_cast<std::uint32_t>(port);
    wanted.usage = usage;
    return wanted;
}

} // namespace

// Refreshes a copy of a disk record from the disk now on its port, so swapping or locking that
// disk shows in the next read. Identity, total size and two state flags follow the port; the other
// words stay as stored.
void RaidConfigStore::followPortDisk(const DiskEntry& entry, RecordWords& record) const {
    // Disks added directly through AddDisk have no port link and keep their stored identity.
    if (!entry.port || model_ == nullptr) {
        return;
    }
    std::uint32_t& flags = record[Disk::STATE_FLAGS];
    const SataDisk* disk = model_->DiskOnPort(*entry.port);
    if (disk == nullptr) {
        // With the port empty, the identity stored when the record was added stays in the reply,
        // marked as neither present nor locked.
        flags &= ~(RaidDiskState::PRESENT | RaidDiskState::LOCKED);
        return;
    }
    RaidDiskSpec now = specOfPortDisk(*disk, *entry.port, 0);
    putText(record, Disk::SERIAL, 20, now.serialNumber);
    putText(record, Disk::MODEL, 40, now.modelNumber);
    putText(record, Disk::FIRMWARE, 8, now.firmwareRevision);
    record[Disk::TOTAL_BLOCKS_LO] = static_cast<std::uint32_t>(now.totalBlocks);
    record[Disk::TOTAL_BLOCKS_HI] = static_cast<std::uint32_t>(now.totalBlocks >> 32);
    flags |= RaidDiskState::PRESENT;
    flags = disk->security.locked ? flags | RaidDiskState::LOCKED : flags & ~RaidDiskState::LOCKED;
}

unsigned RaidConfigStore::AddPortDisk(std::size_t port, std::uint32_t usage) {
    const SataDisk* disk = model_ != nullptr ? model_->DiskOnPort(port) : nullptr;
    if (disk == nullptr) {
        throw std::invalid_argument("no disk on port " + std::to_string(port));
    }
    for (const DiskEntry& entry : disks_) {
        // One record per port. Entries without a port link never match, since an empty optional is
        // not equal to any number.
        if (entry.port == port) {
            throw std::invalid_argument("port " + std::to_string(port) + " has a record");
        }
    }
    unsigned ordinal = AddDisk(specOfPortDisk(*disk, port, usage));
    // Linked only after AddDisk has succeeded; from here on, building this record follows the
    // port.
    disks_[ordinal].port = port;
    return ordinal;
}

// Returns the new disk's ordinal. The whole disk counts as free and its write cache starts
// enabled.
unsigned RaidConfigStore::AddDisk(const RaidDiskSpec& wanted) {
    RecordWords words(DISK_WORDS, 0);
    putText(words, Disk::SERIAL, 20, wanted.serialNumber);
    putText(words, Disk::MODEL, 40, wanted.modelNumber);
    putText(words, Disk::FIRMWARE, 8, wanted.firmwareRevision);
    words[Disk::TOTAL_BLOCKS_LO] = static_cast<std::uint32_t>(wanted.totalBlocks);
    words[Disk::TOTAL_BLOCKS_HI] = static_cast<std::uint32_t>(wanted.totalBlocks >> 32);
    words[Disk::FREE_BLOCKS_LO] = words[Disk::TOTAL_BLOCKS_LO];
    words[Disk::FREE_BLOCKS_HI] = words[Disk::TOTAL_BLOCKS_HI];
    words[Disk::STATE_FLAGS] = wanted.stateFlags;
    words[Disk::HOST] = wanted.host;
    words[Disk::PORT] = wanted.port;
    words[Disk::TARGET] = wanted.target;
    words[Disk::LUN] = wanted.lun;
    words[Disk::WRITE_CACHE] = 1;
    words[Disk::USAGE] = wanted.usage;
    words[Disk::BLOCK_SIZE] = wanted.blockSize;
    words[Disk::PHYS_BLOCK_SIZE] = wanted.physBlockSize;
    words[Disk::MEDIA_TYPE] = wanted.solidState ? 1 : 0;
    disks_.push_back({words, std::nullopt});
    auto disk = static_cast<unsigned>(disks_.size() - 1);
    // The entry is already in the list because the checks build their records from it. If one
    // fails, it is taken off again and the store is as before.
    try {
        checkBuilt(CONTROLLER, 0, 0);
        checkBuilt(DISK, disk, 0);
    } catch (...) {
        disks_.pop_back();
        throw;
    }
    return disk;
}

unsigned RaidConfigStore::AddArray(const RaidArraySpec& wanted) {
    if (wanted.members.empty()) {
        throw std::invalid_argument("an array needs members");
    }
    std::uint64_t smallestMB = UINT64_MAX;
    for (unsigned disk : wanted.members) {
        // A disk can join only if it exists and belongs to no array yet.
        if (disk >= disks_.size() || arrayOfDisk(disk) != NO_ARRAY) {
            throw std::invalid_argument("disk " + std::to_string(disk) + " cannot join an array");
        }
        const RecordWords& words = disks_[disk].words;
        std::uint64_t blocks =
            (static_cast<std::uint64_t>(words[Disk::TOTAL_BLOCKS_HI]) << 32) | words[Disk::TOTAL_BLOCKS_LO];
        // Size in whole megabytes, rounded down: 2097152 blocks of 512 bytes give 1024.
        smallestMB = std::min(smallestMB, blocks * words[Disk::BLOCK_SIZE] / (1024 * 1024));
    }
    ArrayEntry array{wanted.members, RecordWords(ARRAY_WORDS, 0)};
    auto ordinal = static_cast<unsigned>(arrays_.size());
    // Without a given total, each member counts only as much as the smallest one: disks of 1024
    // and 2048 MB make an array of 2048 MB.
    std::uint64_t totalMB = wanted.totalMB != 0 ? wanted.totalMB : smallestMB * wanted.members.size();
    // Capping instead of truncating keeps an oversized total above the bound of 0x40000000, so
    // checkBuilt rejects it; cutting off the high bits could turn it into a small, acceptable
    // number.
    array.words[Array::TOTAL_MB] = static_cast<std::uint32_t>(std::min<std::uint64_t>(totalMB, UINT32_MAX));
    // Without a given identifier, one is formed from the ordinal, ending in 1 for the first array.
    std::uint64_t id = wanted.arrayId != 0 ? wanted.arrayId : 0x5349'4D00'0000'0000ULL + ordinal + 1;
    array.words[Array::ID_HI] = static_cast<std::uint32_t>(id >> 32);
    array.words[Array::ID_LO] = static_cast<std::uint32_t>(id);
    array.words[Array::WRITE_CACHE] = wanted.writeCache ? 1 : 0;
    arrays_.push_back(array);
    try {
        checkBuilt(CONTROLLER, 0, 0);
        checkBuilt(ARRAY, ordinal, 0);
    } catch (...) {
        arrays_.pop_back();
        throw;
    }
    // Done after the checks have passed, so a rejected array leaves its disks' usage unchanged.
    for (unsigned disk : wanted.members) {
        disks_[disk].words[Disk::USAGE] = RaidDiskUsage::ARRAY_MEMBER;
    }
    return ordinal;
}

unsigned RaidConfigStore::AddVolume(const RaidVolumeSpec& wanted) {
    if (wanted.array >= arrays_.size()) {
        throw std::invalid_argument("no array " + std::to_string(wanted.array));
    }
    VolumeEntry volume;
    volume.array = wanted.array;
    volume.words.assign(VOLUME_WORDS, 0);
    putText(volume.words, Volume::NAME, 16, wanted.name);
    volume.words[Volume::RAID_LEVEL] = wanted.raidLevel;
    volume.words[Volume::BYTES_PER_BLOCK] = wanted.bytesPerBlock;
    volume.words[Volume::SIZE_MB] = wanted.sizeMB;
    volume.words[Volume::STRIP_KB] = wanted.stripKB;
    volume.words[Volume::NUM_DOMAINS] = wanted.numDomains;
    volume.words[Volume::STATE] = wanted.state;
    // The physical block size is set equal to the logical one; the spec has no separate value
    // copied here.
    volume.words[Volume::BYTES_PER_PHYS_BLOCK] = wanted.bytesPerBlock;
    volume.deviceInfo.assign(DEVICE_INFO_WORDS, 0);
    volume.deviceInfo[DeviceInfo::FLAGS] = wanted.systemVolume ? 1 : 0;
    volume.deviceConfig.assign(DEVICE_CONFIG_WORDS, 0);
    volume.deviceConfig[DeviceConfig::CACHE_MODE] = wanted.cacheMode;
    volume.deviceConfig[DeviceConfig::RWH_MODE] = wanted.rwhMode;
    volumes_.push_back(volume);
    auto ordinal = static_cast<unsigned>(volumes_.size() - 1);
    try {
        checkBuilt(CONTROLLER, 0, 0);
        checkBuilt(VOLUME, ordinal, 0);
        checkBuilt(DEVICE_INFO, ordinal, 0);
        checkBuilt(DEVICE_CONFIG, ordinal, 0);
        // The array's record is checked too, because the new volume changes its volume count and
        // free space.
        checkBuilt(ARRAY, wanted.array, 0);
    } catch (...) {
        volumes_.pop_back();
        throw;
    }
    return ordinal;
}

} // namespace Sim
