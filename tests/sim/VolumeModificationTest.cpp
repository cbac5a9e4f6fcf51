// The driver's side of growing an array and migrating a volume: the parse
// triggers check the new-volume record against the volume, its array and the
// checked disks and change nothing; the execute triggers add the disks and run
// the migration as the volume's record is read.
#include "sim/VolumeModification.h"
#include "sim/Presets.h"
#include "sim/RaidConfigStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

namespace G = Sim::RaidGroups;
namespace E = Sim::ModifyErrorNum;
using Sim::RecordWords;

constexpr std::uint32_t FIELD_TRIGGER = 74, FIELD_ARRAY_INDEX = 76, FIELD_CHECKBOX = 199;
// At 2048 blocks per MB this is 953869 whole MB with 1456 blocks left over, which the MB figure
// drops.
constexpr std::uint64_t DISK_BLOCKS = 1953525168; // 953869 MB
constexpr std::uint32_t DISK_MB = 953869;

// The defaults describe a change that is accepted when one claimed disk is checked: the two-disk
// stripe "Data" becomes RAID 5 over three disks and keeps its size and strip. Tests alter single
// fields from there.
struct Change {
    std::string name = "Data";
    std::uint32_t sizeMB = 1800000;
    std::uint32_t stripKB = 128;
    std::uint32_t level = 5;
    std::uint32_t domains = 1;
    std::uint32_t members = 1; // NumMemberDisks: the checked disks
    std::uint32_t array = 0;
};

// Array 0 is a stripe of disks 0 and 1 with the volume "Data" of 1800000 MB, out of 2 * 953869 =
// 1907738. Disks 2 to 4 are the same size, claimed and in no array, ready to be added.
class VolumeModificationTest : public testing::Test {
protected:
    VolumeModificationTest() {
        Sim::RaidDiskSpec disk;
        disk.totalBlocks = DISK_BLOCKS;
        for (const char* serial : {"M-0", "M-1", "FREE-2", "FREE-3", "FREE-4"}) {
            disk.serialNumber = serial;
            store_.AddDisk(disk);
            ++disk.port;
        }
        Sim::RaidArraySpec array;
        array.members = {0, 1};
        store_.AddArray(array);
        Sim::RaidVolumeSpec volume;
        volume.name = "Data";
        volume.raidLevel = 0;
        volume.sizeMB = 1800000;
        volume.stripKB = 128;
        store_.AddVolume(volume);
        for (unsigned d = 2; d < 5; ++d) {
            store_.DiskWords(d)[G::Disk::USAGE] = Sim::RaidDiskUsage::AVAILABLE; // claimed
        }
    }

    void write(std::uint32_t group, std::uint32_t index, std::uint32_t field, std::uint32_t value) {
        std::vector<std::uint8_t> data(4);
        std::memcpy(data.data(), &value, 4);
        ASSERT_EQ(store_.WriteField(group, index, field, data), 0u) << field;
    }

    // Reading a volume record moves a running migration on by one step, so a test that follows the
    // progress has to count these calls. Device configuration, disk and array records can be read
    // without that effect.
    RecordWords read(std::uint32_t group, std::uint32_t index = 0) {
        RecordWords record;
        EXPECT_EQ(store_.ReadRecord(group, index, 0, record), 0u);
        return record;
    }

    // Stages the record and checks the disks, then fires the trigger; returns ErrorNum.
    std::uint32_t fire(std::uint32_t trigger, const Change& change, const std::vector<unsigned>& checked) {
        stage(change, checked);
        return fire(trigger);
    }
    // Fires with whatever is staged already. Tests use it when they need to take a snapshot
    // between staging and firing.
    std::uint32_t fire(std::uint32_t trigger) {
        write(G::CONTROLLER, 0, FIELD_TRIGGER, trigger);
        return store_.ControllerWords()[G::Controller::ERROR_NUM];
    }
    void stage(const Change& change, const std::vector<unsigned>& checked) {
        // Boxes from an earlier staging are cleared first; otherwise they would count towards the
        // disks this change adds.
        for (unsigned d = 0; d < store_.DiskCount(); ++d) {
            write(G::DISK, d, FIELD_CHECKBOX, 0);
        }
        for (unsigned d : checked) {
            write(G::DISK, d, FIELD_CHECKBOX, 1);
        }
        write(G::CONTROLLER, 0, FIELD_ARRAY_INDEX, change.array);
        std::vector<std::uint8_t> record(48, 0);
        auto put = [&](unsigned word, std::uint32_t value) { std::memcpy(&record[word * 4], &value, 4); };
        put(0, 48);
        std::memcpy(&record[4], change.name.data(), std::min<std::size_t>(16, change.name.size()));
        put(5, change.sizeMB);
        put(6, change.stripKB);
        put(7, change.level);
        // Holds the number of disks being added, not the array's total after the change, and has
        // to agree with the boxes checked above.
        put(8, change.members);
        put(9, change.domains);
        put(11, 3);
        EXPECT_EQ(store_.WriteNewVolume(record), 0u);
    }

    // Every record of the store, to show that a refused change changed nothing.
    std::vector<RecordWords> everything() {
        // The new-volume record is left out, since a successful parse rewrites its size. Because
        // the volumes are read here, a running migration would advance between two snapshots
        // unless the progress step is 0.
        std::vector<RecordWords> all;
        for (unsigned d = 0; d < store_.DiskCount(); ++d) {
            all.push_back(read(G::DISK, d));
        }
        for (unsigned a = 0; a < store_.ArrayCount(); ++a) {
            all.push_back(read(G::ARRAY, a));
        }
        for (unsigned v = 0; v < store_.VolumeCount(); ++v) {
            all.push_back(read(G::VOLUME, v));
            all.push_back(read(G::DEVICE_CONFIG, v));
        }
        return all;
    }

    Sim::RaidConfigStore store_;
};

TEST_F(VolumeModificationTest, ParseChecksAndChangesNothingButTheAnnouncedSize) {
    stage(Change{}, {2});
    // Taken after staging, because the checkboxes are part of the disk records and would otherwise
    // show up as a difference.
    std::vector<RecordWords> before = everything();
    EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_MIGRATION), 0u);
    EXPECT_EQ(everything(), before);
    // Raid 5 over three members of 953869 MB holds twice that; the volume keeps its size.
    EXPECT_EQ(store_.NewVolumeWords()[5], 1800000u);
    Change larger;
    // Far more than the disks hold. The parse does not refuse it but lowers it to the largest
    // size, 2 * 953869 = 1907738 MB, whereas a size that fits is left as requested.
    larger.sizeMB = 0x40000000;
    EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_MIGRATION, larger, {2}), 0u);
    EXPECT_EQ(store_.NewVolumeWords()[5], 2 * DISK_MB);
    EXPECT_FALSE(store_.ChangePending());
}

TEST_F(VolumeModificationTest, RefusalsCarryTheDriversErrorNumAndChangeNothing) {
    struct Case {
        const char* what;
        std::uint32_t trigger;
        // Spoils one thing before the trigger fires: the staged change, the list of checked disks,
        // or the store itself. By default disk 2 is checked and the change is valid.
        std::function<void(Change&, std::vector<unsigned>&, Sim::RaidConfigStore&)> make;
        std::uint32_t errorNum;
    };
    using C = Change;
    using D = std::vector<unsigned>;
    using S = Sim::RaidConfigStore;
    constexpr std::uint32_t P9 = Sim::RaidTrigger::PARSE_MIGRATION, P7 = Sim::RaidTrigger::PARSE_EXPAND,
                            X10 = Sim::RaidTrigger::MIGRATE_VOLUME, X8 = Sim::RaidTrigger::EXPAND_ARRAY;
    const Case cases[] = {
        {"another name", P9, [](C& c, D&, S&) { c.name = "Other"; }, E::VOLUME_NOT_FOUND},
        {"no such array", P9, [](C& c, D&, S&) { c.array = 3; }, E::VOLUME_NOT_FOUND},
        {"already migrating", P9,
         [](C&, D&, S& s) {
             // Word 21 of the volume record marks a migration as running. The step of 0 keeps it
             // from moving on while the snapshots read the volume, which would make them differ.
             s.VolumeWords(0)[21] = 1;
             s.Modification().SetProgressStep(0);
         },
         E::ALREADY_MIGRATING},
        {"array not normal", X10, [](C&, D&, S& s) { s.ArrayWords(0)[G::Array::STATE] = 1; },
         E::ARRAY_NOT_NORMAL},
        {"volume degraded", P9, [](C&, D&, S& s) { s.VolumeWords(0)[G::Volume::STATE] = 2; },
         E::ARRAY_NOT_NORMAL},
        {"pass-through disk", P9,
         [](C&, D&, S& s) { s.DiskWords(2)[G::Disk::USAGE] = Sim::RaidDiskUsage::PASS_THROUGH; },
         E::ILLEGAL_DISK},
        {"member checked", P9, [](C&, D& d, S&) { d = {0}; }, E::ILLEGAL_DISK},
        {"failed disk", X10,
         [](C&, D&, S& s) { s.DiskWords(2)[G::Disk::STATE_FLAGS] |= Sim::RaidDiskState::FAILED; },
         E::DISK_FAILURE},
        {"locked disk", P9,
         [](C&, D&, S& s) { s.DiskWords(2)[G::Disk::STATE_FLAGS] |= Sim::RaidDiskState::LOCKED; },
         E::DISK_FAILURE},
        {"other block size", P9, [](C&, D&, S& s) { s.DiskWords(2)[G::Disk::BLOCK_SIZE] = 4096; },
         E::ILLEGAL_DISK},
        {"one block smaller", P9, [](C&, D&, S& s) { s.DiskWords(2)[G::Disk::TOTAL_BLOCKS_LO] -= 1; },
         E::DISK_TOO_SMALL},
        {"fewer checked than announced", P9, [](C& c, D&, S&) { c.members = 2; }, E::TOO_FEW_MEMBERS},
        {"none checked", P9, [](C&, D& d, S&) { d.clear(); }, E::NO_MEMBERS_SELECTED},
        {"more checked than announced", P9,
         [](C&, D& d, S&) {
             // Both disks could be added; the refusal comes from announcing one and checking two.
             d = {2, 3};
         },
         E::TOO_MANY_MEMBERS},
        {"expand without disks", P7, [](C& c, D& d, S&) { c.members = 0, c.level = 0, d.clear(); },
         E::NO_MEMBERS_SELECTED},
        {"expand to another level", X8, [](C&, D&, S&) {}, E::LEVEL_INVALID},
        {"stripe to mirror", P9, [](C& c, D& d, S&) { c.level = 1, c.domains = 2, c.members = 0, d.clear(); },
         E::LEVEL_INVALID},
        {"parity on two members", P9, [](C& c, D& d, S&) { c.members = 0, d.clear(); },
         E::NEEDS_THREE_MEMBERS},
        {"unknown level", P9, [](C& c, D&, S&) { c.level = 6; }, E::LEVEL_INVALID},
        {"strip too small", P9, [](C& c, D&, S&) { c.stripKB = 2; }, E::STRIP_SIZE_INVALID},
        {"strip not a power of two", P9, [](C& c, D&, S&) { c.stripKB = 96; }, E::STRIP_SIZE_INVALID},
        {"no room beside another volume", P9,
         [](C&, D&, S& s) {
             // Takes 100000 MB of each member, leaving 2 * 853869 = 1707738 MB, less than the
             // 1800000 asked for. The loop's reset does not remove this volume, so rows that need
             // "Data" to be alone on the array belong above this one.
             Sim::RaidVolumeSpec other;
             other.name = "Other";
             other.sizeMB = 200000; // 100000 MB of each member
             s.AddVolume(other);
         },
         E::NOT_ENOUGH_SPACE},
        {"nothing to change", P9,
         [](C& c, D& d, S&) { c.level = 0, c.members = 0, c.sizeMB = 1800000, d.clear(); },
         E::NOT_ENOUGH_SPACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Change change;
        std::vector<unsigned> checked = {2};
        // Each case starts from the fixture's configuration.
        store_.VolumeWords(0)[21] = 0;
        // State 0 is normal, for the volume here and the array below.
        store_.VolumeWords(0)[G::Volume::STATE] = 0;
        store_.ArrayWords(0)[G::Array::STATE] = 0;
        store_.DiskWords(2)[G::Disk::USAGE] = Sim::RaidDiskUsage::AVAILABLE;
        store_.DiskWords(2)[G::Disk::STATE_FLAGS] = Sim::RaidDiskState::PRESENT;
        store_.DiskWords(2)[G::Disk::BLOCK_SIZE] = 512;
        // The block count is below 2^32, so the low word holds all of it.
        store_.DiskWords(2)[G::Disk::TOTAL_BLOCKS_LO] = static_cast<std::uint32_t>(DISK_BLOCKS);
        // Undoes the step of 0 that one row sets; left in place it would stop all later
        // migrations.
        store_.Modification().SetProgressStep(Sim::VolumeModification::DEFAULT_PROGRESS_STEP);
        // Runs before staging and before the snapshot, so the row's own changes to the store are
        // not counted as changes made by the trigger.
        c.make(change, checked, store_);
        stage(change, checked);
        std::vector<RecordWords> before = everything();
        EXPECT_EQ(fire(c.trigger), c.errorNum);
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(store_.ArrayMembers(0).size(), 2u);
    }
}

TEST_F(VolumeModificationTest, DiskOfTheSmallestMembersSizeJoins) {
    // The limit is the smallest member, not the first or the largest: with disk 1 shortened by 8
    // blocks, a disk shortened by 8 joins. One block less is refused although both still come to
    // 953869 MB, so the comparison is made in blocks.
    store_.DiskWords(1)[G::Disk::TOTAL_BLOCKS_LO] -= 8; // the smallest member
    store_.DiskWords(2)[G::Disk::TOTAL_BLOCKS_LO] -= 8;
    EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_MIGRATION, Change{}, {2}), 0u);
    store_.DiskWords(2)[G::Disk::TOTAL_BLOCKS_LO] -= 1;
    EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_MIGRATION, Change{}, {2}), E::DISK_TOO_SMALL);
}

TEST_F(VolumeModificationTest, MigrationAddsTheDisksAndMovesOnAsTheVolumeIsRead) {
    // With 10000 as the end, steps of 4000 finish on the third read of the volume: 4000, 8000,
    // done.
    store_.Modification().SetProgressStep(4000);
    Change change;
    change.sizeMB = 0x40000000;
    change.stripKB = 64;
    EXPECT_EQ(fire(Sim::RaidTrigger::MIGRATE_VOLUME, change, {2}), 0u);
    // The change runs from the trigger on and is not kept waiting for a later step.
    EXPECT_FALSE(store_.ChangePending());
    EXPECT_EQ(store_.ArrayMembers(0), (std::vector<unsigned>{0, 1, 2}));
    RecordWords disk = read(G::DISK, 2);
    EXPECT_EQ(disk[G::Disk::USAGE], Sim::RaidDiskUsage::ARRAY_MEMBER);
    EXPECT_EQ(disk[G::Disk::ARRAY_ORD], 0u);
    // The box is cleared once the disk has joined, so a later change does not count it again.
    EXPECT_EQ(disk[G::Disk::MEMBER_CHECKBOX], 0u);
    EXPECT_EQ(read(G::ARRAY, 0)[G::Array::TOTAL_MB], 3 * DISK_MB);

    std::uint32_t expected[] = {4000, 8000};
    for (std::uint32_t percent : expected) {
        // The single volume read of each pass, which makes the first pass see 4000 and the second
        // 8000. Another one in this loop would break the expected values.
        RecordWords volume = read(G::VOLUME);
        EXPECT_EQ(volume[21], 1u);
        EXPECT_EQ(volume[G::Volume::STATE], 8u);
        // Level, strip and member count show the target as soon as the migration runs, while the
        // size stays at 1800000 until it is finished.
        EXPECT_EQ(volume[G::Volume::RAID_LEVEL], 5u);
        EXPECT_EQ(volume[G::Volume::STRIP_KB], 64u);
        EXPECT_EQ(volume[G::Volume::NUM_MEMBERS], 3u);
        EXPECT_EQ(volume[G::Volume::SIZE_MB], 1800000u);
        EXPECT_EQ(read(G::DEVICE_CONFIG)[G::DeviceConfig::MIGR_PERCENT], percent);
        // A second change waits for the first.
        EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_MIGRATION, change, {3}), E::ALREADY_MIGRATING);
    }
    RecordWords done = read(G::VOLUME);
    EXPECT_EQ(done[21], 0u);
    EXPECT_EQ(done[G::Volume::STATE], 0u);
    // The requested size was lowered to what three members hold under RAID 5, 1907738 MB, and
    // appears only now that the migration has ended.
    EXPECT_EQ(done[G::Volume::SIZE_MB], 2 * DISK_MB);
    EXPECT_EQ(read(G::DEVICE_CONFIG)[G::DeviceConfig::MIGR_PERCENT], 0u);
    EXPECT_EQ(read(G::ARRAY, 0)[G::Array::FREE_MB], 3 * DISK_MB - 2 * DISK_MB);
}

TEST_F(VolumeModificationTest, ExpansionGrowsTheArrayOfItsOwnLevel) {
    Change change;
    // An expansion has to name the level the volume already has; the default of 5 would be
    // refused.
    change.level = 0;
    change.members = 2;
    change.sizeMB = 0x40000000;
    EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_EXPAND, change, {2, 3}), 0u);
    // Four disks in a stripe hold 4 * 953869 = 3815476 MB.
    EXPECT_EQ(store_.NewVolumeWords()[5], 4 * DISK_MB);
    EXPECT_EQ(fire(Sim::RaidTrigger::EXPAND_ARRAY, change, {2, 3}), 0u);
    EXPECT_EQ(store_.ArrayMembers(0), (std::vector<unsigned>{0, 1, 2, 3}));
    RecordWords volume;
    // Enough reads for the migration to finish at the default step. The record from the last one
    // is checked.
    for (int reads = 0; reads < 4; ++reads) {
        volume = read(G::VOLUME);
    }
    EXPECT_EQ(volume[G::Volume::RAID_LEVEL], 0u);
    EXPECT_EQ(volume[G::Volume::NUM_MEMBERS], 4u);
    EXPECT_EQ(volume[G::Volume::SIZE_MB], 4 * DISK_MB);
    EXPECT_EQ(volume[G::Volume::STATE], 0u);
}

TEST_F(VolumeModificationTest, GrowingIntoFreeSpaceLeavesRoomForTheArraysOtherVolume) {
    // Set in the store directly, to make room on the array for a second volume.
    store_.VolumeWords(0)[G::Volume::SIZE_MB] = 600000;
    Sim::RaidVolumeSpec second;
    second.name = "Second";
    second.sizeMB = 400000; // 200000 MB of each member
    store_.AddVolume(second);
    Change grow;
    grow.level = 0;
    // No disks are added: the volume grows within its array. This goes through the migration
    // trigger, as the expansion trigger refuses a request without disks.
    grow.members = 0;
    grow.sizeMB = 0x40000000;
    EXPECT_EQ(fire(Sim::RaidTrigger::PARSE_MIGRATION, grow, {}), 0u);
    // The second volume takes 200000 MB of each member, so the first can grow to 2 * (953869 -
    // 200000) = 1507738 MB.
    EXPECT_EQ(store_.NewVolumeWords()[5], 2 * (DISK_MB - 200000));
}

TEST(VolumeModificationPresets, TheLargeMachinesNvmeVolumesCanGrow) {
    Sim::SimMachine machine;
    Sim::Presets::LargeMachine large = Sim::Presets::BuildLargeMachine(machine, 1, 16);
    Sim::RaidConfigStore& store = *large.nvme.raidConfig;
    // The same record layout as in stage(). Word 8 stays 0, so no disks are added: the array's
    // present members have to be enough for level 5.
    std::vector<std::uint8_t> record(48, 0);
    auto put = [&](unsigned word, std::uint32_t value) { std::memcpy(&record[word * 4], &value, 4); };
    put(0, 48);
    std::memcpy(&record[4], "NVol_1", 6);
    put(5, 0x40000000);
    put(6, 128);
    put(7, 5);
    put(9, 1);
    ASSERT_EQ(store.WriteNewVolume(record), 0u);
    // Little-endian words: array ordinal 1 and trigger code 9.
    std::vector<std::uint8_t> one = {1, 0, 0, 0}, trigger = {9, 0, 0, 0};
    ASSERT_EQ(store.WriteField(G::CONTROLLER, 0, FIELD_ARRAY_INDEX, one), 0u);
    ASSERT_EQ(store.WriteField(G::CONTROLLER, 0, FIELD_TRIGGER, trigger), 0u);
    EXPECT_EQ(store.ControllerWords()[G::Controller::ERROR_NUM], 0u);
    // ErrorNum 0 shows the change is accepted, and the size offered in the record must leave the
    // volume well above 500000 MB.
    EXPECT_GT(store.NewVolumeWords()[5], 500000u);
}

} // namespace
