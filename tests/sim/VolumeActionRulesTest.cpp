// The driver's volume rules: what each volume action does to a volume in each
// state and what it refuses, the long changes that move on as the volume
// record is read, the rebuilds a failed member and a spare start, and the
// members of an array whose last volume was deleted.
#include "sim/VolumeActionRules.h"
#include "sim/RaidConfigStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace G = Sim::RaidGroups;
namespace VS = Sim::RaidVolumeState;
using Sim::RaidCfgStatus::NONE;

// Least significant byte first, the order the store's fields are written in: 0x101 becomes 01 01
// 00 00.
std::vector<std::uint8_t> bytesOf(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Pads with zeros to the 16 bytes of the name field, so "Mirror" is six letters and ten zeros. A
// longer name would be cut to 16 bytes, and an empty one is all zeros.
std::vector<std::uint8_t> nameBytes(const std::string& name) {
    std::vector<std::uint8_t> bytes(name.begin(), name.end());
    bytes.resize(16, 0);
    return bytes;
}

// The starting point for each test: volume 0 "Mirror" on array 0 (disks 0 and 1) and volume 1
// "Stripe" on array 1 (disks 4 and 5). Disks 2 and 3 belong to no array and serve as journaling
// drive or spare; disk 3 is the small one. Tests address disks, arrays and volumes by these
// ordinals, so the order of the Add calls matters.
class VolumeActionRulesTest : public testing::Test {
protected:
    VolumeActionRulesTest() {
        Sim::RaidDiskSpec disk;
        for (const char* serial : {"M-0", "M-1", "FREE-2", "SMALL-3", "S-4", "S-5"}) {
            disk.serialNumber = serial;
            disk.totalBlocks = std::string(serial).starts_with("SMALL") ? 1000000 : 1953525168;
            store_.AddDisk(disk);
            // One spec is reused for all six disks, so the port has to move on to keep them apart.
            ++disk.port;
        }
        Sim::RaidArraySpec mirror;
        mirror.members = {0, 1};
        Sim::RaidVolumeSpec volume;
        volume.name = "Mirror";
        volume.raidLevel = 1;
        volume.sizeMB = 10000;
        volume.array = store_.AddArray(mirror);
        store_.AddVolume(volume);
        Sim::RaidArraySpec stripe;
        stripe.members = {4, 5};
        // The same volume spec is reused: the stripe keeps the mirror's size of 10000 MB, and just
        // the name, level and array change.
        volume.name = "Stripe";
        volume.raidLevel = 0;
        volume.array = store_.AddArray(stripe);
        store_.AddVolume(volume);
    }

    // Stages the action (and its parameter) on the volume, fires the volume
    // trigger and returns ErrorNum.
    std::uint32_t act(unsigned volume, std::uint32_t action, std::optional<std::uint32_t> parameter = {}) {
        // The parameter has to be in place before the trigger fires, because the trigger carries
        // out whatever is staged at that moment. Without a parameter the field is left alone.
        if (parameter) {
            EXPECT_EQ(
                store_.WriteField(G::DEVICE_CONFIG, volume, G::FIELD_DEVICE_ACTION, bytesOf(*parameter)), 0u);
        }
        EXPECT_EQ(store_.WriteField(G::VOLUME, volume, G::VOLUME_FIELD_BASE + G::Volume::STAGED_ACTION,
                                    bytesOf(action)),
                  0u);
        return trigger(Sim::RaidTrigger::VOLUME_ACTIONS);
    }
    std::uint32_t diskAct(unsigned disk, std::uint32_t action) {
        EXPECT_EQ(
            store_.WriteField(G::DISK, disk, G::DISK_FIELD_BASE + G::Disk::STAGED_ACTION, bytesOf(action)),
            0u);
        return trigger(Sim::RaidTrigger::DISK_ACTIONS);
    }
    std::uint32_t trigger(std::uint32_t code) {
        // ErrorNum is cleared first, so a code left by an earlier trigger cannot be taken for this
        // one's result. The refusal of an action is read from ErrorNum, not from the status of the
        // write.
        store_.WriteField(G::CONTROLLER, 0, G::CONTROLLER_FIELD_BASE + G::Controller::ERROR_NUM, bytesOf(0));
        store_.WriteField(G::CONTROLLER, 0, G::CONTROLLER_FIELD_BASE + G::Controller::TRIGGER, bytesOf(code));
        return record(G::CONTROLLER, 0)[G::Controller::ERROR_NUM];
    }
    // Reads as a client of the driver would. For a volume record this has a side effect: each read
    // moves a running initialisation or rebuild on by one step, so the number of calls matters in
    // the tests of long changes.
    Sim::RecordWords record(std::uint32_t group, std::uint32_t index) {
        Sim::RecordWords words;
        EXPECT_EQ(store_.ReadRecord(group, index, 0, words), 0u);
        return words;
    }
    // Goes to the stored words directly, so unlike record() it does not move a long change on. It
    // returns a reference, which lets a test put a volume into any state without an action.
    std::uint32_t& state(unsigned volume) { return store_.VolumeWords(volume)[G::Volume::STATE]; }
    std::uint32_t progress(unsigned volume) {
        return store_.DeviceConfigWords(volume)[G::DeviceConfig::MIGR_PERCENT];
    }

    Sim::RaidConfigStore store_;
};

// One row of the action table: the volume's state and initialisation state to set, the action to
// fire, and the ErrorNum and state expected afterwards. For a refused action stateAfter equals
// stateBefore.
struct RuleCase {
    const char* name;
    std::uint32_t stateBefore;
    std::uint32_t initStateBefore;
    std::uint32_t action;
    std::optional<std::uint32_t> parameter;
    std::uint32_t errorNum;
    std::uint32_t stateAfter;
};

TEST_F(VolumeActionRulesTest, EachActionInEachStateIsCarriedOutOrRefusedWithoutChange) {
    using namespace Sim::RaidVolumeAction;
    constexpr std::uint32_t REFUSED = Sim::RaidCfgStatus::ARRAY_NOT_NORMAL;
    const RuleCase cases[] = {
        {"normal of a failed volume", VS::FAILED, 0, NORMAL, {}, NONE, VS::NORMAL},
        {"normal of a degraded volume", VS::DEGRADED, 0, NORMAL, {}, REFUSED, VS::DEGRADED},
        {"initialise of an uninitialised volume", VS::NORMAL, 1, INITIALIZE, {}, NONE, VS::INITIALIZING},
        {"initialise of an initialised volume", VS::NORMAL, 0, INITIALIZE, {}, REFUSED, VS::NORMAL},
        {"verify", VS::NORMAL, 0, VERIFY, 0u, NONE, VS::VERIFYING},
        {"verify and repair", VS::NORMAL, 0, VERIFY, 1u, NONE, VS::VERIFYING_AND_FIXING},
        {"verify of a failed volume", VS::FAILED, 0, VERIFY, 1u, REFUSED, VS::FAILED},
        {"cancel a verification", VS::VERIFYING, 0, CANCEL_VERIFY, {}, NONE, VS::NORMAL},
        {"cancel a repairing verification", VS::VERIFYING_AND_FIXING, 0, CANCEL_VERIFY, {}, NONE, VS::NORMAL},
        {"cancel without a verification", VS::NORMAL, 0, CANCEL_VERIFY, {}, REFUSED, VS::NORMAL},
        {"delete while verifying",
         VS::VERIFYING,
         0,
         DELETE_VOLUME,
         {},
         Sim::RaidCfgStatus::VOLUME_ACTIONS_IN_PROGRESS,
         VS::VERIFYING},
        {"unknown action", VS::NORMAL, 0, 7, {}, Sim::RaidCfgStatus::NOT_IMPLEMENTED, VS::NORMAL},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both words are set for each row, so a row does not depend on the state the previous one
        // ended in.
        state(0) = c.stateBefore;
        store_.VolumeWords(0)[G::Volume::INIT_STATE] = c.initStateBefore;
        EXPECT_EQ(act(0, c.action, c.parameter), c.errorNum);
        // A long change reports its running state on this first read; it takes more reads than the
        // loop makes to reach the end.
        EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::STATE], c.stateAfter);
        EXPECT_EQ(store_.VolumeCount(), 2u);
        // The staged action and its parameter are used up even by a refusal. If they stayed, a
        // later trigger would find the old action again.
        EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::STAGED_ACTION], 0u);
        EXPECT_EQ(store_.ActionParameter(0), 0u);
    }
}

TEST_F(VolumeActionRulesTest, ATriggerWithNothingStagedFindsNoVolume) {
    EXPECT_EQ(trigger(Sim::RaidTrigger::VOLUME_ACTIONS), Sim::RaidCfgStatus::VOLUME_NOT_FOUND);
}

TEST_F(VolumeActionRulesTest, CachePolicyTakesOffAndWriteBackOnly) {
    // The stored mode is 1 for a parameter of 0x101, so the upper part of the parameter does not
    // reach CACHE_MODE.
    EXPECT_EQ(act(0, Sim::RaidVolumeAction::CACHE_POLICY, 0x101u), NONE);
    EXPECT_EQ(record(G::DEVICE_CONFIG, 0)[G::DeviceConfig::CACHE_MODE], 1u);
    EXPECT_EQ(act(0, Sim::RaidVolumeAction::CACHE_POLICY, 2u), Sim::RaidCfgStatus::UNSPECIFIED);
    // The refused value 2 leaves the mode from the previous step, not a default.
    EXPECT_EQ(record(G::DEVICE_CONFIG, 0)[G::DeviceConfig::CACHE_MODE], 1u);
    EXPECT_EQ(act(0, Sim::RaidVolumeAction::CACHE_POLICY, 0u), NONE);
    EXPECT_EQ(record(G::DEVICE_CONFIG, 0)[G::DeviceConfig::CACHE_MODE], 0u);
}

TEST_F(VolumeActionRulesTest, JournalingPolicyNeedsAJournalingDriveWithItsCheckbox) {
    // No disk is marked for journaling yet, so policy 2 has nothing to write to and the mode stays
    // 0.
    EXPECT_EQ(act(0, Sim::RaidVolumeAction::RWH_POLICY, 2u), Sim::RaidCfgStatus::UNSPECIFIED);
    EXPECT_EQ(record(G::DEVICE_CONFIG, 0)[G::DeviceConfig::RWH_MODE], 0u);

    // Two things are needed before policy 2 is accepted: the disk's usage, set here directly, and
    // its checkbox, written as a field. The drive's serial number is then copied into the volume's
    // device configuration.
    store_.DiskWords(2)[G::Disk::USAGE] = Sim::RaidDiskUsage::JOURNALING;
    EXPECT_EQ(store_.WriteField(G::DISK, 2, G::DISK_FIELD_BASE + G::Disk::JD_CHECKBOX, bytesOf(1)), 0u);
    EXPECT_EQ(act(0, Sim::RaidVolumeAction::RWH_POLICY, 2u), NONE);
    Sim::RecordWords config = record(G::DEVICE_CONFIG, 0);
    EXPECT_EQ(config[G::DeviceConfig::RWH_MODE], 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&config[G::DeviceConfig::JOURNALING_SERIAL])),
              "FREE-2");

    // Leaving policy 2 also clears the serial number, so the configuration no longer names a
    // drive.
    EXPECT_EQ(act(0, Sim::RaidVolumeAction::RWH_POLICY, 1u), NONE);
    config = record(G::DEVICE_CONFIG, 0);
    EXPECT_EQ(config[G::DeviceConfig::RWH_MODE], 1u);
    EXPECT_EQ(config[G::DeviceConfig::JOURNALING_SERIAL], 0u);
}

TEST_F(VolumeActionRulesTest, LongChangesMoveOnAsTheRecordIsReadAndEndNormal) {
    store_.VolumeWords(0)[G::Volume::INIT_STATE] = Sim::RaidInitState::UNINITIALIZED;
    ASSERT_EQ(act(0, Sim::RaidVolumeAction::INITIALIZE), NONE);
    // Accepted at once: nothing is pending for later changes.
    EXPECT_EQ(record(G::CONTROLLER, 0)[G::Controller::VOLUME_ACTIONS_PENDING], 0u);
    // Reading the device configuration does not advance the change; reading the volume does, by
    // 2500 each time. The first pass therefore sees 0 and its volume read makes the second see
    // 2500. Swapping the two reads would shift all the expected values.
    for (std::uint32_t seen : {0u, 2500u, 5000u, 7500u}) {
        EXPECT_EQ(record(G::DEVICE_CONFIG, 0)[G::DeviceConfig::MIGR_PERCENT], seen);
        EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::STATE], VS::INITIALIZING);
    }
    // The fifth read of the volume is the first to show it normal: the four in the loop still
    // reported it initialising.
    Sim::RecordWords done = record(G::VOLUME, 0);
    EXPECT_EQ(done[G::Volume::STATE], VS::NORMAL);
    EXPECT_EQ(done[G::Volume::INIT_STATE], Sim::RaidInitState::INITIALIZED);
    EXPECT_EQ(progress(0), 0u);
    // The other volume stood still.
    EXPECT_EQ(state(1), VS::NORMAL);
}

TEST_F(VolumeActionRulesTest, DeletingTheLastVolumeOfAnArrayLeavesItsMembersWithTheirMetadata) {
    ASSERT_EQ(act(0, Sim::RaidVolumeAction::DELETE_VOLUME), NONE);
    EXPECT_EQ(store_.VolumeCount(), 1u);
    EXPECT_EQ(store_.ArrayCount(), 1u);
    // Ordinals close up after a deletion: the stripe was volume 1 on array 1 and is now volume 0
    // on array 0. An index held across a deletion points at something else.
    EXPECT_EQ(store_.VolumeName(0), "Stripe");
    EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::ARRAY_ORD], 0u);
    for (unsigned disk : {0u, 1u}) {
        Sim::RecordWords words = record(G::DISK, disk);
        // The disks have left the array (0xFFFFFFFF is no array) but are still marked as members,
        // which is why they need the two disk actions below.
        EXPECT_EQ(words[G::Disk::ARRAY_ORD], 0xFFFFFFFFu);
        EXPECT_EQ(words[G::Disk::USAGE], Sim::RaidDiskUsage::ARRAY_MEMBER);
        // Erasing the metadata and passing the disk through gives it back.
        EXPECT_EQ(diskAct(disk, Sim::RaidDiskAction::ERASE_CONFIG), NONE);
        EXPECT_EQ(diskAct(disk, Sim::RaidDiskAction::PASS_THROUGH), NONE);
        EXPECT_EQ(record(G::DISK, disk)[G::Disk::USAGE], Sim::RaidDiskUsage::PASS_THROUGH);
    }
    // The remaining array's members are untouched.
    EXPECT_EQ(record(G::DISK, 4)[G::Disk::ARRAY_ORD], 0u);
}

TEST_F(VolumeActionRulesTest, AFailedMemberDegradesARedundantVolumeAndFailsAStripe) {
    // The failure also ends the verification: the volume goes straight from verifying to degraded.
    state(0) = VS::VERIFYING;
    store_.FailMemberDisk(1);
    EXPECT_EQ(state(0), VS::DEGRADED);
    EXPECT_EQ(record(G::ARRAY, 0)[G::Array::STATE], Sim::RaidArrayState::DEGRADED);
    EXPECT_NE(record(G::DISK, 1)[G::Disk::STATE_FLAGS] & Sim::RaidDiskState::FAILED, 0u);
    // Disk 4 belongs to the stripe, which has no redundancy: the volume fails while its array
    // record still says normal.
    store_.FailMemberDisk(4);
    EXPECT_EQ(state(1), VS::FAILED);
    EXPECT_EQ(record(G::ARRAY, 1)[G::Array::STATE], Sim::RaidArrayState::NORMAL);
    // Disk 2 is in no array, and the simulation throws instead of ignoring the call.
    EXPECT_THROW(store_.FailMemberDisk(2), std::invalid_argument);
}

TEST_F(VolumeActionRulesTest, ASpareMarkedWhileAnArrayIsDegradedTakesTheFailedMembersPlace) {
    store_.FailMemberDisk(1);
    // Too small a spare stays a spare.
    ASSERT_EQ(diskAct(3, Sim::RaidDiskAction::CLAIM), NONE);
    ASSERT_EQ(diskAct(3, Sim::RaidDiskAction::SPARE), NONE);
    EXPECT_EQ(record(G::DISK, 3)[G::Disk::USAGE], Sim::RaidDiskUsage::SPARE);
    EXPECT_EQ(state(0), VS::DEGRADED);

    // Claiming alone does not start a rebuild: the disk still has no array here. It is the spare
    // action that puts it in the failed member's place, turning members 0 and 1 into 0 and 2.
    ASSERT_EQ(diskAct(2, Sim::RaidDiskAction::CLAIM), NONE);
    EXPECT_EQ(record(G::DISK, 2)[G::Disk::ARRAY_ORD], 0xFFFFFFFFu);
    ASSERT_EQ(diskAct(2, Sim::RaidDiskAction::SPARE), NONE);
    EXPECT_EQ(store_.ArrayMembers(0), (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(record(G::DISK, 2)[G::Disk::USAGE], Sim::RaidDiskUsage::ARRAY_MEMBER);
    EXPECT_EQ(record(G::DISK, 1)[G::Disk::ARRAY_ORD], 0xFFFFFFFFu);
    EXPECT_EQ(record(G::ARRAY, 0)[G::Array::STATE], Sim::RaidArrayState::REBUILDING);
    // Each pass is one step of the rebuild. Four reads still show it running and the fifth shows
    // the volume normal, after which the array record is normal too.
    for (int read = 0; read < 4; ++read) {
        EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::STATE], VS::REBUILDING);
    }
    EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::STATE], VS::NORMAL);
    EXPECT_EQ(record(G::ARRAY, 0)[G::Array::STATE], Sim::RaidArrayState::NORMAL);
}

TEST_F(VolumeActionRulesTest, AFailedMemberCannotBeClaimedBack) {
    store_.FailMemberDisk(0);
    EXPECT_EQ(diskAct(0, Sim::RaidDiskAction::CLAIM), Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
    // The refused disk keeps its place in array 0, so the failed member is still on record.
    EXPECT_EQ(record(G::DISK, 0)[G::Disk::ARRAY_ORD], 0u);
    EXPECT_EQ(state(0), VS::DEGRADED);
}

TEST_F(VolumeActionRulesTest, ARenameIsRefusedForAnInvalidOrTakenName) {
    // "Stripe" is taken by volume 1, while "Mirror" is volume 0's own name and does not clash with
    // itself. The order matters: "Renamed" comes last, since after it volume 0 is no longer called
    // "Mirror".
    const std::pair<const char*, std::uint32_t> names[] = {
        {"Stripe", Sim::RaidStatus::INVALID_PARAMETER},
        {"", Sim::RaidStatus::INVALID_PARAMETER},
        {" Lead", Sim::RaidStatus::INVALID_PARAMETER},
        {"Back\\slash", Sim::RaidStatus::INVALID_PARAMETER},
        {"Mirror", Sim::RaidStatus::OK},
        {"Renamed", Sim::RaidStatus::OK},
    };
    for (const auto& [name, status] : names) {
        SCOPED_TRACE(name);
        std::string before = store_.VolumeName(0);
        EXPECT_EQ(store_.WriteField(G::DEVICE_CONFIG, 0, G::FIELD_DEVICE_NAME, nameBytes(name)), status);
        // A refused rename must leave the name that was there before this row, hence the copy
        // taken ahead of the write.
        EXPECT_EQ(store_.VolumeName(0), status == Sim::RaidStatus::OK ? std::string(name) : before);
    }
}

} // namespace
