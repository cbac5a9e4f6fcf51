// The driver's side of creating a volume: the parse trigger's largest size,
// the create triggers adding the array and the volume, and the refusals with
// their ErrorNum, after which nothing has changed.
#include "sim/VolumeCreation.h"
#include "sim/RaidConfigStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace G = Sim::RaidGroups;
namespace Refusal = Sim::VolumeCreation::Refusal;
using Sim::RaidTrigger::CREATE_VOLUME;
using Sim::RaidTrigger::CREATE_VOLUME_FROM_DISK;
using Sim::RaidTrigger::PARSE_CREATION;

// Stands for "no disk" and "no array" in the staged indexes, and is also what a disk record holds
// in ARRAY_ORD when the disk is in no array.
constexpr std::uint32_t NONE = 0xFFFFFFFF;
constexpr std::uint32_t FIELD_DISK_INDEX = 72, FIELD_ARRAY_INDEX = 76, FIELD_TRIGGER = 74;
constexpr std::uint32_t FIELD_MEMBER = 199, FIELD_JD = 200;

// What the library stages for one volume.
struct Staging {
    // Disk ordinals. They are staged as one checkbox per disk, so their order here is lost: {4, 0}
    // stages the same as {0, 4}.
    std::vector<unsigned> members;
    std::string name = "NewVol";
    std::uint32_t sizeMB = 0;
    std::uint32_t stripKB = 64;
    std::uint32_t level = 1;   // driver code
    std::uint32_t domains = 2; // 2 for the mirrored forms
    std::uint32_t rwh = 5;     // off
    std::uint32_t source = NONE;
    std::uint32_t array = NONE;
    std::uint32_t journalingDrive = NONE;
    int memberCount = -1; // -1: the number of members
};

// Six pass-through disks (ordinals 0 to 5) of 1000, 1000, 1000, 1000, 2000 and
// 500 MiB; 0 to 4 are claimed, 5 is not.
class VolumeCreationTest : public testing::Test {
protected:
    VolumeCreationTest() {
        const std::uint64_t sizesMB[] = {1000, 1000, 1000, 1000, 2000, 500};
        for (unsigned d = 0; d < 6; ++d) {
            Sim::RaidDiskSpec disk;
            disk.serialNumber = "SIMDISK-" + std::to_string(d);
            // One MiB is 2048 blocks of 512 bytes, so a disk of 1000 MiB has 2048000 blocks.
            disk.totalBlocks = sizesMB[d] * 2048;
            disk.port = d;
            store_.AddDisk(disk);
        }
        for (unsigned d = 0; d < 5; ++d) {
            store_.DiskWords(d)[G::Disk::USAGE] = Sim::RaidDiskUsage::AVAILABLE;
        }
    }

    // Writes the staging as the library's requests do.
    void stage(const Staging& wanted) {
        // Goes over all disks, not just the wanted members, so checkboxes left by an earlier
        // staging are cleared. The ASSERT macros end this helper but not the test that called it.
        for (unsigned d = 0; d < store_.DiskCount(); ++d) {
            bool member = std::find(wanted.members.begin(), wanted.members.end(), d) != wanted.members.end();
            ASSERT_EQ(store_.WriteField(G::DISK, d, FIELD_MEMBER, word(member ? 1 : 0)), 0u);
            // NONE matches no disk ordinal, so without a journaling drive each disk gets 0 here.
            ASSERT_EQ(store_.WriteField(G::DISK, d, FIELD_JD, word(d == wanted.journalingDrive ? 1 : 0)), 0u);
        }
        ASSERT_EQ(store_.WriteField(G::CONTROLLER, 0, FIELD_DISK_INDEX, word(wanted.source)), 0u);
        ASSERT_EQ(store_.WriteField(G::CONTROLLER, 0, FIELD_ARRAY_INDEX, word(wanted.array)), 0u);
        // Twelve words of four bytes: word 0 is the record's length, words 1 to 4 the name, and
        // the rest single values. Word 10 is left at zero.
        std::vector<std::uint8_t> record(48, 0);
        auto put = [&](unsigned n, std::uint32_t value) { std::memcpy(&record[n * 4], &value, 4); };
        put(0, 48);
        // A name of 16 characters fills its field with no terminating zero; a longer one is cut
        // there, so it cannot run into the size in word 5.
        std::memcpy(&record[4], wanted.name.data(), std::min<std::size_t>(16, wanted.name.size()));
        put(5, wanted.sizeMB);
        put(6, wanted.stripKB);
        put(7, wanted.level);
        // A count given explicitly is staged as it is, which lets a test announce a number that
        // disagrees with the checked disks.
        put(8, wanted.memberCount < 0 ? static_cast<std::uint32_t>(wanted.members.size())
                                      : static_cast<std::uint32_t>(wanted.memberCount));
        put(9, wanted.domains);
        put(11, wanted.rwh);
        ASSERT_EQ(store_.WriteNewVolume(record), 0u);
    }
    std::uint32_t fire(std::uint32_t trigger) {
        // The write itself succeeds even when the driver refuses the request; the refusal is found
        // in ErrorNum alone. Firing uses what is staged at the time, so one stage() can serve a
        // parse and then a create.
        EXPECT_EQ(store_.WriteField(G::CONTROLLER, 0, FIELD_TRIGGER, word(trigger)), 0u);
        return store_.ControllerWords()[G::Controller::ERROR_NUM];
    }
    // Word 5 holds the requested size until a parse succeeds and replaces it with the largest
    // possible one.
    std::uint32_t offeredMB() const { return store_.NewVolumeWords()[5]; }
    static std::vector<std::uint8_t> word(std::uint32_t value) {
        std::vector<std::uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    }
    Sim::RecordWords record(std::uint32_t group, std::uint32_t index) {
        Sim::RecordWords words;
        EXPECT_EQ(store_.ReadRecord(group, index, 0, words), 0u);
        return words;
    }

    Sim::RaidConfigStore store_;
};

// The smallest member sets the share of each disk. A mirror of disks 4 and 0 gives 1000, four
// disks mirrored in pairs 4 * 1000 / 2 = 2000, a stripe of disks 0 and 4 gives 2 * 1000 = 2000,
// and RAID 5 on three disks (3 - 1) * 1000 = 2000. Both mirrored forms use level code 1 and differ
// in the number of members.
TEST_F(VolumeCreationTest, ParseOffersTheLargestSizeOfTheLevel) {
    struct Case {
        const char* what;
        std::vector<unsigned> members;
        std::uint32_t level, domains;
        std::uint32_t largestMB;
    } cases[] = {
        {"RAID 1", {0, 1}, 1, 2, 1000},          {"RAID 1, smallest member decides", {4, 0}, 1, 2, 1000},
        {"RAID 10", {0, 1, 2, 3}, 1, 2, 2000},   {"RAID 0", {0, 4}, 0, 1, 2000},
        {"single-disk RAID 0", {4}, 0, 1, 2000}, {"RAID 5", {0, 1, 4}, 5, 1, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Staging wanted;
        wanted.members = c.members;
        wanted.level = c.level;
        wanted.domains = c.domains;
        // Differs from all the expected sizes, so a parse that left the word alone would be
        // noticed.
        wanted.sizeMB = 123;
        stage(wanted);
        EXPECT_EQ(fire(PARSE_CREATION), 0u);
        EXPECT_EQ(offeredMB(), c.largestMB);
        EXPECT_EQ(record(G::NEW_VOLUME, 0)[5], c.largestMB);
    }
    // A parse creates nothing.
    EXPECT_EQ(store_.ArrayCount(), 0u);
    EXPECT_EQ(store_.VolumeCount(), 0u);
}

TEST_F(VolumeCreationTest, CreateFromDisksAddsTheArrayAndTheVolume) {
    Staging wanted;
    wanted.members = {1, 3};
    // Exactly 16 characters: the longest name that fits, read back whole although nothing
    // terminates it in the record.
    wanted.name = "Mirror16CharName";
    wanted.sizeMB = 800;
    wanted.rwh = 3;
    stage(wanted);
    ASSERT_EQ(fire(CREATE_VOLUME), 0u);
    ASSERT_EQ(store_.ArrayCount(), 1u);
    ASSERT_EQ(store_.VolumeCount(), 1u);
    EXPECT_EQ(store_.ArrayMembers(0), (std::vector<unsigned>{1, 3}));
    EXPECT_EQ(store_.VolumeName(0), "Mirror16CharName");
    Sim::RecordWords volume = record(G::VOLUME, 0);
    EXPECT_EQ(volume[G::Volume::RAID_LEVEL], 1u);
    EXPECT_EQ(volume[G::Volume::SIZE_MB], 800u);
    EXPECT_EQ(volume[G::Volume::STRIP_KB], 64u);
    EXPECT_EQ(volume[G::Volume::NUM_MEMBERS], 2u);
    EXPECT_EQ(volume[G::Volume::NUM_DOMAINS], 2u);
    EXPECT_EQ(volume[G::Volume::BYTES_PER_BLOCK], 512u);
    EXPECT_EQ(record(G::DEVICE_CONFIG, 0)[G::DeviceConfig::RWH_MODE], 3u);
    for (unsigned d : {1u, 3u}) {
        EXPECT_EQ(record(G::DISK, d)[G::Disk::USAGE], Sim::RaidDiskUsage::ARRAY_MEMBER);
        EXPECT_EQ(record(G::DISK, d)[G::Disk::ARRAY_ORD], 0u);
    }
    // A disk that was not checked stays out of the array, even though it was claimed and would
    // have fitted.
    EXPECT_EQ(record(G::DISK, 0)[G::Disk::ARRAY_ORD], NONE);
    // The array's space is the mirror's; what the volume leaves is free.
    Sim::RecordWords array = record(G::ARRAY, 0);
    EXPECT_EQ(array[G::Array::TOTAL_MB], 1000u);
    EXPECT_EQ(array[G::Array::FREE_MB], 200u);
}

TEST_F(VolumeCreationTest, SizeZeroCreatesTheLargestAndTooLargeIsRefused) {
    Staging wanted;
    wanted.members = {0, 4};
    wanted.level = 0;
    wanted.domains = 1;
    // One MB more than the largest: disks 0 and 4 give 2 * 1000 = 2000.
    wanted.sizeMB = 2001;
    stage(wanted);
    EXPECT_EQ(fire(CREATE_VOLUME), Refusal::NOT_ENOUGH_SPACE);
    EXPECT_EQ(store_.VolumeCount(), 0u);
    // Zero asks for all the space there is. The record is staged again because the size is part of
    // it.
    wanted.sizeMB = 0;
    stage(wanted);
    ASSERT_EQ(fire(CREATE_VOLUME), 0u);
    EXPECT_EQ(record(G::VOLUME, 0)[G::Volume::SIZE_MB], 2000u);
}

TEST_F(VolumeCreationTest, KeepingTheSourceDisksDataMakesItAMember) {
    store_.DiskWords(2)[G::Disk::USAGE] = Sim::RaidDiskUsage::PASS_THROUGH; // the source is not claimed
    Staging wanted;
    wanted.members = {2, 4};
    // The source is named by its ordinal in a controller field and must be among the members too.
    // Just this disk is allowed to be unclaimed, and the creation needs its own trigger,
    // CREATE_VOLUME_FROM_DISK.
    wanted.source = 2;
    stage(wanted);
    EXPECT_EQ(fire(PARSE_CREATION), 0u);
    // The source has 1000 MiB and disk 4 has 2000, so the mirror can hold 1000.
    EXPECT_EQ(offeredMB(), 1000u);
    ASSERT_EQ(fire(CREATE_VOLUME_FROM_DISK), 0u);
    ASSERT_EQ(store_.VolumeCount(), 1u);
    EXPECT_EQ(record(G::DISK, 2)[G::Disk::USAGE], Sim::RaidDiskUsage::ARRAY_MEMBER);
    EXPECT_EQ(record(G::DISK, 2)[G::Disk::ARRAY_ORD], 0u);
}

TEST_F(VolumeCreationTest, TheJournalingDriveIsNamedInTheVolume) {
    store_.DiskWords(3)[G::Disk::USAGE] = Sim::RaidDiskUsage::JOURNALING;
    Staging wanted;
    wanted.members = {0, 1, 2};
    wanted.level = 5;
    wanted.domains = 1;
    wanted.rwh = 4;
    // The journaling drive is staged through its own checkbox and is not listed among the members.
    wanted.journalingDrive = 3;
    stage(wanted);
    ASSERT_EQ(fire(CREATE_VOLUME), 0u);
    Sim::RecordWords config = record(G::DEVICE_CONFIG, 0);
    EXPECT_EQ(config[G::DeviceConfig::RWH_MODE], 4u);
    // One byte more than the 20 copied, so the string is terminated even if the serial number
    // fills its field.
    char serial[21] = {};
    std::memcpy(serial, &config[G::DeviceConfig::JOURNALING_SERIAL], 20);
    EXPECT_STREQ(serial, "SIMDISK-3");
    // The drive serves the volume without joining the array.
    EXPECT_EQ(record(G::DISK, 3)[G::Disk::ARRAY_ORD], NONE);
}

TEST_F(VolumeCreationTest, CreateOnAnArrayUsesItsFreeSpace) {
    Staging first;
    first.members = {0, 1};
    first.sizeMB = 600;
    stage(first);
    ASSERT_EQ(fire(CREATE_VOLUME), 0u);
    Staging second;
    // Names the same disks as the array, in another order. They are already array members, which
    // is accepted here because the staged index says the volume goes on array 0.
    second.members = {1, 0};
    second.name = "Second";
    second.array = 0;
    stage(second);
    EXPECT_EQ(fire(PARSE_CREATION), 0u);
    // The array holds 1000 MB and the first volume takes 600. The parse writes the remaining 400
    // into the record, and the create that follows uses it up, leaving 0 free.
    EXPECT_EQ(offeredMB(), 400u);
    ASSERT_EQ(fire(CREATE_VOLUME), 0u);
    ASSERT_EQ(store_.VolumeCount(), 2u);
    EXPECT_EQ(store_.ArrayCount(), 1u);
    EXPECT_EQ(store_.ArrayOfVolume(1), 0u);
    EXPECT_EQ(record(G::ARRAY, 0)[G::Array::FREE_MB], 0u);
    EXPECT_EQ(record(G::ARRAY, 0)[G::Array::NUM_VOLUMES], 2u);
}

TEST_F(VolumeCreationTest, RefusalsChangeNothing) {
    // Leaves disk 3 unclaimed, for the rows that need a disk which may not be used.
    store_.DiskWords(3)[G::Disk::USAGE] = Sim::RaidDiskUsage::PASS_THROUGH;
    // Occupies disks 0 and 1 and the name "Taken". The rows then have disks 2 and 4 as usable
    // ones, and the counts of one volume and one array are what each refusal must leave.
    Staging existing;
    existing.members = {0, 1};
    existing.name = "Taken";
    existing.sizeMB = 500;
    stage(existing);
    ASSERT_EQ(fire(CREATE_VOLUME), 0u);

    // Starts from a request that would be accepted, a mirror on disks 2 and 4 of at most 1000 MB,
    // and lets each row spoil one part of it.
    auto with = [](auto change) {
        Staging wanted;
        wanted.members = {2, 4};
        change(wanted);
        return wanted;
    };
    struct Case {
        const char* what;
        Staging staging;
        std::uint32_t trigger;
        std::uint32_t errorNum;
    } cases[] = {
        {"a name that is not unique", with([](Staging& s) { s.name = "Taken"; }), PARSE_CREATION,
         Refusal::NAME_NOT_UNIQUE},
        {"an empty name", with([](Staging& s) { s.name = ""; }), CREATE_VOLUME, Refusal::NAME_TOO_SHORT},
        {"no member", with([](Staging& s) { s.members = {}; }), PARSE_CREATION, Refusal::NO_MEMBERS},
        {"one disk for a mirror", with([](Staging& s) { s.members = {2}; }), PARSE_CREATION,
         Refusal::TOO_FEW_MEMBERS},
        {"two disks for RAID 5", with([](Staging& s) { s.level = 5, s.domains = 1; }), CREATE_VOLUME,
         Refusal::TOO_FEW_MEMBERS},
        {"five disks for a mirror", with([](Staging& s) {
             // Disks 3 and 5 are unclaimed and disk 0 is in another array, yet the expected code
             // is about the count: the number of members is checked before the disks themselves.
             s.members = {2, 3, 4, 5, 0};
         }),
         PARSE_CREATION, Refusal::TOO_MANY_MEMBERS},
        {"a member not claimed", with([](Staging& s) {
             // Disk 3 was set back to pass-through above, and no source is staged that would
             // excuse it.
             s.members = {2, 3};
         }),
         CREATE_VOLUME, Refusal::ILLEGAL_DISK},
        {"a member of another array", with([](Staging& s) {
             // Disk 0 already belongs to the array of "Taken", and this row does not name that
             // array.
             s.members = {2, 0};
         }),
         CREATE_VOLUME, Refusal::ILLEGAL_DISK},
        {"a member count that disagrees", with([](Staging& s) { s.memberCount = 3; }), PARSE_CREATION,
         Refusal::UNSPECIFIED},
        {"a member smaller than the source", with([](Staging& s) { s.source = 4; }), CREATE_VOLUME_FROM_DISK,
         Refusal::DISK_TOO_SMALL},
        {"a source that is no member", with([](Staging& s) { s.source = 1; }), CREATE_VOLUME_FROM_DISK,
         Refusal::DISK_NOT_FOUND},
        {"a strip of 2 KiB", with([](Staging& s) { s.stripKB = 2; }), PARSE_CREATION,
         Refusal::STRIP_SIZE_INVALID},
        {"a strip of 48 KiB", with([](Staging& s) { s.stripKB = 48; }), CREATE_VOLUME,
         Refusal::STRIP_SIZE_INVALID},
        {"RAID level code 3", with([](Staging& s) { s.level = 3; }), PARSE_CREATION,
         Refusal::RAID_LEVEL_INVALID},
        {"a mirror of one domain", with([](Staging& s) { s.domains = 1; }), CREATE_VOLUME,
         Refusal::RAID_LEVEL_INVALID},
        {"a journaling drive that is not marked", with([](Staging& s) {
             s.members = {2, 4, 0};
             s.level = 5, s.domains = 1, s.rwh = 4, s.journalingDrive = 3;
         }),
         CREATE_VOLUME, Refusal::ILLEGAL_DISK},
        {"a size beyond the largest", with([](Staging& s) { s.sizeMB = 1001; }), CREATE_VOLUME,
         Refusal::NOT_ENOUGH_SPACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage(c.staging);
        // Taken after staging, so it is the size this row asked for. A refused parse must not
        // replace it with an offer.
        std::uint32_t offered = offeredMB();
        EXPECT_EQ(fire(c.trigger), c.errorNum);
        EXPECT_EQ(store_.VolumeCount(), 1u);
        EXPECT_EQ(store_.ArrayCount(), 1u);
        EXPECT_EQ(offeredMB(), offered);
        for (unsigned d : {2u, 3u, 4u}) {
            EXPECT_EQ(record(G::DISK, d)[G::Disk::ARRAY_ORD], NONE);
        }
    }
}

TEST_F(VolumeCreationTest, DiskActionSixteenTurnsTheWriteCacheOff) {
    EXPECT_EQ(record(G::DISK, 2)[G::Disk::WRITE_CACHE], 1u);
    // The action is staged on disk 2 alone, in field 209, and takes effect when the disk trigger
    // fires. Disk 1 keeps its cache, so the trigger does not act on disks with nothing staged.
    ASSERT_EQ(store_.WriteField(G::DISK, 2, 209, word(Sim::RaidDiskAction::DISABLE_WRITE_CACHE)), 0u);
    EXPECT_EQ(fire(Sim::RaidTrigger::DISK_ACTIONS), 0u);
    EXPECT_EQ(record(G::DISK, 2)[G::Disk::WRITE_CACHE], 0u);
    EXPECT_EQ(record(G::DISK, 1)[G::Disk::WRITE_CACHE], 1u);
}

} // namespace
