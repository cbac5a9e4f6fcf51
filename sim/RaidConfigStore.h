// The RAID driver's configuration of one controller: disks, arrays and volumes,
// served as group records of 32-bit words and changed by one-field writes and
// triggers. Words that follow from the relations (counts, ordinals, record
// lengths, the names a volume shows in several records) are derived when a record
// is built, so the records always agree with each other.
#pragma once

#include "ControllerActionRules.h"
#include "RaidConfigCodes.h"
#include "SimController.h"
#include "VolumeModification.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Sim {

using RecordWords = std::vector<std::uint32_t>;

// Group numbers, record sizes and the words the store itself reads or derives.
namespace RaidGroups {
constexpr std::uint32_t CONTROLLER = 1, VOLUME = 2, DISK = 3, NEW_VOLUME = 4, ARRAY = 5, ARRAY_MEMBER = 6,
                        DEVICE_INFO = 10, DEVICE_CONFIG = 13, REFRESH_PARTITIONS = 17;

constexpr unsigned CONTROLLER_WORDS = 55, VOLUME_WORDS = 33, DISK_WORDS = 68, SHORT_DISK_WORDS = 67,
                   NEW_VOLUME_WORDS = 12, ARRAY_WORDS = 12, MEMBER_WORDS = 5, DEVICE_INFO_WORDS = 6,
                   DEVICE_CONFIG_WORDS = 52;

// Field bases of the groups whose fields follow their words.
constexpr std::uint32_t CONTROLLER_FIELD_BASE = 65, VOLUME_FIELD_BASE = 119, DISK_FIELD_BASE = 187;
constexpr std::uint32_t FIELD_DEVICE_NAME = 834, FIELD_DEVICE_ACTION = 853;

namespace Controller {
constexpr unsigned NUM_VOLUMES = 1, NUM_DISKS = 2, ERROR_NUM = 4, TRIGGER = 9, NUM_ARRAYS = 44,
                   VOLUME_ACTIONS_PENDING = 47, DISK_ACTIONS_PENDING = 48;
}
namespace Volume {
constexpr unsigned NAME = 1, RAID_LEVEL = 6, BYTES_PER_BLOCK = 7, SIZE_MB = 8, STRIP_KB = 9, NUM_MEMBERS = 10,
                   NUM_DOMAINS = 20, STAGED_ACTION = 22, ARRAY_ORD = 24, STATE = 25, INIT_STATE = 26,
                   BYTES_PER_PHYS_BLOCK = 29;
}
namespace Disk {
constexpr unsigned SERIAL = 1, TOTAL_BLOCKS_LO = 6, FREE_BLOCKS_LO = 7, MEMBER_CHECKBOX = 12,
                   JD_CHECKBOX = 13, STATE_FLAGS = 17, HOST = 18, PORT = 19, TARGET = 20, LUN = 21,
                   SYSTEM_DISK = 16, STAGED_ACTION = 22, MODEL = 28, FIRMWARE = 42, WRITE_CACHE = 44,
                   ARRAY_ORD = 47, USAGE = 48, BLOCK_SIZE = 49, PHYS_BLOCK_SIZE = 50, MEDIA_TYPE = 57,
                   TOTAL_BLOCKS_HI = 58, FREE_BLOCKS_HI = 59, LED_STATE = 60;
}
namespace Array {
constexpr unsigned NUM_DISKS = 2, NUM_VOLUMES = 3, FREE_MB = 4, STATE = 5, TOTAL_MB = 6, WRITE_CACHE = 8,
                   ID_HI = 9, ID_LO = 10, ORDINAL = 11;
}
namespace DeviceInfo {
constexpr unsigned BLOCK_SIZE = 1, FLAGS = 4;
}
namespace DeviceConfig {
constexpr unsigned MIGR_PERCENT = 26, SIZE_MB = 28, CACHE_MODE = 32, RWH_MODE = 34, NAME = 35,
                   JOURNALING_SERIAL = 39;
}
} // namespace RaidGroups

// The driver's status words of a refused request.
namespace RaidStatus {
constexpr std::uint32_t OK = 0, INVALID_GROUP = 5, NO_SUCH_FIELD = 6, TABLE_ERROR = 7, INVALID_REQUEST = 10,
                        INVALID_PARAMETER = 11;
}

// Codes of the configuration's ErrorNum after a trigger.
namespace RaidCfgStatus {
constexpr std::uint32_t NONE = 0, VOLUME_NOT_FOUND = 18, NOT_IMPLEMENTED = 19,
                        VOLUME_ACTIONS_IN_PROGRESS = 22, DISK_ACTIONS_IN_PROGRESS = 35,
                        ILLEGAL_DISK_ACTION = 36;
}

// Disk usage codes and state bits of the disk record.
namespace RaidDiskUsage {
constexpr std::uint32_t ARRAY_MEMBER = 0, AVAILABLE = 1, PASS_THROUGH = 2, SPARE = 4, JOURNALING = 5;
}
namespace RaidDiskState {
constexpr std::uint32_t FAILED = 0x4, MANUAL_OFFLINE = 0x80, PRESENT = 0x10, SMART_EVENT = 0x200,
                        OFFLINE = 0x8000, LOCKED = 0x01000000;
}

struct RaidDiskSpec {
    std::string serialNumber; // up to 20 bytes
    std::string modelNumber = "SIM SATA DISK";
    std::string firmwareRevision = "SIM1";
    std::uint64_t totalBlocks = 1953525168; // 1 TB of 512-byte blocks
    std::uint32_t blockSize = 512;
    std::uint32_t physBlockSize = 512;
    // The disk's SCSI address (words 18 to 21); the port is its bus.
    std::uint32_t host = 0;
    std::uint32_t port = 0;
    std::uint32_t target = 0;
    std::uint32_t lun = 0;
    bool solidState = false;
    std::uint32_t usage = RaidDiskUsage::PASS_THROUGH; // array members become ARRAY_MEMBER
    std::uint32_t stateFlags = RaidDiskState::PRESENT;
};

struct RaidArraySpec {
    std::vector<unsigned> members; // disk ordinals
    std::uint32_t totalMB = 0;     // 0: the smallest member's size times the member count
    std::uint64_t arrayId = 0;     // 0: derived from the ordinal
    bool writeCache = false;
};

struct RaidVolumeSpec {
    std::string name; // up to 16 bytes
    unsigned array = 0;
    std::uint32_t raidLevel = 0; // driver level code
    std::uint32_t sizeMB = 1024;
    std::uint32_t stripKB = 128;
    std::uint32_t bytesPerBlock = 512;
    std::uint32_t numDomains = 1;
    std::uint32_t state = 0;
    bool systemVolume = false;
    std::uint32_t cacheMode = 0;
    std::uint32_t rwhMode = 0;
};

class RaidConfigStore {
public:
    struct Options {
        // Older drivers keep a 268-byte disk record and refuse requests for 272 bytes.
        bool shortDiskRecord = false;
    };

    RaidConfigStore();
    explicit RaidConfigStore(Options options);
    // A store whose port disks are the SATA disks of the controller model.
    RaidConfigStore(Options options, std::shared_ptr<const SimController> controller);

    // Building; each throws std::invalid_argument when the configuration would break
    // a bound of its records, or refer to something that does not exist.
    unsigned AddDisk(const RaidDiskSpec& wanted);
    // The record of the SATA disk on the port of the controller model. Its
    // serial number, model, firmware and size follow the disk's identify data,
    // and its state the disk: not present once the port has no disk, locked
    // while the disk is. Usage and the other words are the record's own.
    unsigned AddPortDisk(std::size_t port, std::uint32_t usage = RaidDiskUsage::PASS_THROUGH);
    // The port of a disk added by AddPortDisk.
    std::optional<std::size_t> PortOfDisk(unsigned disk) const { return disks_.at(disk).port; }
    unsigned AddArray(const RaidArraySpec& wanted);
    unsigned AddVolume(const RaidVolumeSpec& wanted);

    std::size_t DiskCount() const { return disks_.size(); }
    std::size_t ArrayCount() const { return arrays_.size(); }
    std::size_t VolumeCount() const { return volumes_.size(); }
    // Stored words, to read or change directly; derived words are overwritten when
    // a record is built.
    RecordWords& ControllerWords() { return controller_; }
    RecordWords& DiskWords(unsigned disk) { return disks_.at(disk).words; }
    RecordWords& ArrayWords(unsigned array) { return arrays_.at(array).words; }
    RecordWords& VolumeWords(unsigned volume) { return volumes_.at(volume).words; }
    RecordWords& DeviceConfigWords(unsigned volume) { return volumes_.at(volume).deviceConfig; }
    const RecordWords& NewVolumeWords() const { return newVolume_; }
    RecordWords& NewVolumeWords() { return newVolume_; }
    std::string NewVolumeName() const;
    std::vector<unsigned> ArrayMembers(unsigned array) const { return arrays_.at(array).members; }
    unsigned ArrayOfVolume(unsigned volume) const { return volumes_.at(volume).array; }
    std::string VolumeName(unsigned volume) const;
    std::string DiskSerialNumber(unsigned disk) const;
    // The parameter written to field 853 for the volume's next action.
    std::uint32_t ActionParameter(unsigned volume) const { return volumes_.at(volume).actionParameter; }
    bool ShortDiskRecord() const { return options_.shortDiskRecord; }
    void SetShortDiskRecord(bool shortRecord) { options_.shortDiskRecord = shortRecord; }

    // Records as the driver sends them. Each returns a RaidStatus word and fills
    // record with the words (group 17 reads refresh the partition information).
    std::uint32_t ReadRecord(std::uint32_t group, std::uint32_t index1, std::uint32_t index2,
                             RecordWords& record);
    // The record's size in bytes for the group, 0 for an unknown group.
    std::uint32_t RecordBytes(std::uint32_t group) const;
    // One word by field number (Direction 0 with a field).
    std::uint32_t ReadField(std::uint32_t group, std::uint32_t index1, std::uint32_t field,
                            std::uint32_t& value);
    // One field (field 834 takes the 16 name bytes); refused with a status when
    // the field is unknown, derived, or the record would break a bound.
    std::uint32_t WriteField(std::uint32_t group, std::uint32_t index1, std::uint32_t field,
                             const std::vector<std::uint8_t>& data);
    // The whole new-volume record (48 bytes).
    std::uint32_t WriteNewVolume(const std::vector<std::uint8_t>& data);

    // Triggers (RaidTrigger codes). After each trigger the pending counters stay
    // set for this many whole reads of the configuration record (0 by default);
    // only then is the staged change applied and its ErrorNum written, so that
    // until then every record shows the staging as it was written. The disk and
    // volume actions triggers are carried out; the others end as not implemented
    // and the None trigger starts nothing.
    void SetPendingReads(unsigned reads) { pendingReadsAfterTrigger_ = reads; }
    // The ErrorNum of the next trigger, instead of the outcome of its change.
    void ScriptErrorNum(std::uint32_t errorNum) { scriptedErrorNums_.push_back(errorNum); }
    // A change started by another program: the counters show these numbers of
    // pending disk and volume actions for this many whole reads of the
    // configuration record; nothing is applied and ErrorNum is left alone.
    void StartForeignChange(std::uint32_t diskActions, std::uint32_t volumeActions, unsigned reads);
    // A trigger while a change is pending is refused: ErrorNum says that disk (or
    // volume) actions are still in progress, and that answer stays in ErrorNum
    // when the earlier change ends, until ErrorNum is written; the earlier
    // change's outcome is kept apart in the outcomes.
    bool ChangePending() const { return pending_.has_value(); }
    const std::vector<std::uint32_t>& Triggers() const { return triggers_; }
    struct TriggerOutcome {
        std::uint32_t trigger;
        std::uint32_t errorNum;
        bool refused; // sent while another change was pending
        bool operator==(const TriggerOutcome&) const = default;
    };
    // The outcome of each trigger, in the order they became known.
    const std::vector<TriggerOutcome>& Outcomes() const { return outcomes_; }
    unsigned PartitionRefreshes() const { return partitionRefreshes_; }
    // The rules of the controller settings and the partition refresh.
    ControllerActionRules& ControllerRules() { return controllerRules_; }

    // Conditions a disk comes into outside the library's actions (DiskActionRules.cpp).
    void SetSmartEvent(unsigned disk, bool on);
    void SetManualOffline(unsigned disk, bool on);
    void SetFailed(unsigned disk, bool on);
    void SetSystemDisk(unsigned disk, bool on);
    // The volume names the disk as its journaling drive (by serial number), or none.
    void SetJournalingDrive(unsigned volume, std::optional<unsigned> disk);
    std::string JournalingDriveSerial(unsigned volume) const;

    // Makes one word of one record break its bound whenever it is served (for
    // tests of the library's checks); index2 is the member index of group 6.
    void BreakWord(std::uint32_t group, std::uint32_t index1, std::uint32_t index2, unsigned word,
                   std::uint32_t value);
    void ClearBrokenWords() { brokenWords_.clear(); }

    // The driver's side of expanding and migrating volumes.
    VolumeModification& Modification() { return modification_; }

    // What bound of the group's record the words break, or an empty text.
    static std::string BoundViolation(std::uint32_t group, const RecordWords& record);

    // A member disk fails and its volumes degrade (VolumeActionRules.h).
    void FailMemberDisk(unsigned disk);

private:
    friend class VolumeActionRules;
    friend class VolumeModification;
    struct DiskEntry {
        RecordWords words;
        // The port of the controller model whose disk this is.
        std::optional<std::size_t> port;
    };
    // Refreshes the words a port disk takes from the controller model.
    void followPortDisk(const DiskEntry& entry, RecordWords& record) const;
    struct ArrayEntry {
        std::vector<unsigned> members;
        RecordWords words;
    };
    struct VolumeEntry {
        unsigned array = 0;
        RecordWords words;
        RecordWords deviceInfo;
        RecordWords deviceConfig;
        std::uint32_t actionParameter = 0;
        std::uint32_t migrationTargetMB = 0; // the size a migration in progress ends with
    };

    // Builds a record without the broken words; false for an unknown ordinal.
    bool build(std::uint32_t group, std::uint32_t index1, std::uint32_t index2, RecordWords& record) const;
    // The stored words a field of a group writes; null when the field is unknown or derived.
    std::uint32_t* storedWord(std::uint32_t group, std::uint32_t index1, std::uint32_t field,
                              std::uint32_t* status);
    void trigger(std::uint32_t code);
    // A change whose counters are up: started by a trigger or by another program.
    struct PendingChange {
        std::uint32_t trigger = RaidTrigger::NONE;
        bool foreign = false;
        std::uint32_t diskActions = 0;
        std::uint32_t volumeActions = 0;
        unsigned readsLeft = 0;
        std::optional<std::uint32_t> script;
    };
    // Ends a change: applies it (unless a failure is scripted) and writes ErrorNum.
    void complete(const PendingChange& change);
    std::uint32_t outcomeOf(const PendingChange& change);
    std::uint32_t applyDiskActions();
    // A staged disk action breaks a rule of the driver (DiskActionRules).
    bool refusesStagedDiskActions() const;
    void setStateFlag(unsigned disk, std::uint32_t flag, bool on);
    std::uint32_t applyVolumeActions();
    void removeFromArray(unsigned disk);
    void removeVolume(unsigned volume);
    void removeArray(unsigned array);
    std::uint32_t arrayOfDisk(unsigned disk) const;
    void checkBuilt(std::uint32_t group, std::uint32_t index1, std::uint32_t index2) const;

    Options options_;
    std::shared_ptr<const SimController> model_;
    RecordWords controller_;
    RecordWords newVolume_;
    std::vector<DiskEntry> disks_;
    std::vector<ArrayEntry> arrays_;
    std::vector<VolumeEntry> volumes_;

    unsigned pendingReadsAfterTrigger_ = 0;
    std::optional<PendingChange> pending_;
    // A refusal is in ErrorNum that the pending change's outcome must not hide.
    bool refusalShown_ = false;
    std::deque<std::uint32_t> scriptedErrorNums_;
    std::vector<std::uint32_t> triggers_;
    std::vector<TriggerOutcome> outcomes_;
    unsigned partitionRefreshes_ = 0;
    ControllerActionRules controllerRules_;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, unsigned>, std::uint32_t> brokenWords_;
    VolumeModification modification_;
};

} // namespace Sim
