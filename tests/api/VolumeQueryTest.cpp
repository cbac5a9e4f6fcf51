// The array and volume queries on a SATA controller of six disks whose RAID
// configuration each case sets up: levels, states, the migration and
// expansion facts, and the migration check.
#include "ApiTestMachine.h"

#include "api/KraArrayQueries.h"
#include "api/KraFrame.h"
#include "api/KraRaidInfo.h"
#include "api/KraVolumeQueries.h"

namespace {

namespace Groups = Sim::RaidGroups;

// Drives the array and volume queries against records written straight into the simulated driver's
// configuration store. The fixture fills the ports with disks, addVolume joins some of them into
// an array with one volume, and a case may then patch single words of the stored records. Each
// case finishes its store changes before it opens the session that reads them. Two parameterised
// fixtures reuse this set-up for a table of levels and a table of states.
class VolumeQueryTest : public ApiTest {
protected:
    VolumeQueryTest() {
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        for (std::size_t port = 0; port < model.ports.size(); ++port) {
            Sim::IdentifySpec disk;
            // The port number ends the serial, for example QVOL0003 on port 3, so disks that are
            // otherwise alike can be told apart.
            disk.serialNumber = "QVOL000" + std::to_string(port);
            disk.model = "Quarn HDD QH1000 1TB";
            disk.firmware = "QF1.04";
            // At 512 bytes a sector this is 1,000,204,886,016 bytes, the 1 TB of the model name.
            disk.sectors = 1953525168;
            model.ports[port].disk = Sim::SataDisk::FromSpec(disk);
            model.ports[port].disk->raidRecord = true;
        }
        sata_ = Sim::MachineBuilder(machine_).AddSataRaidController(model);
    }

    // An array of the disks on the ports with one volume; returns the volume ordinal.
    unsigned addVolume(const std::vector<std::size_t>& ports, Sim::RaidVolumeSpec volume) {
        Sim::RaidArraySpec array;
        for (std::size_t port : ports) {
            // The driver's records name a disk by its RAID ordinal, which need not equal the port
            // number, so each port is translated.
            array.members.push_back(Sim::MachineBuilder::RaidOrdinalOfPort(sata_, port));
        }
        // The array has to be added first, because the volume refers to it by the index AddArray
        // returns. The spec is a by-value parameter, so the caller's copy keeps its own array
        // field.
        volume.array = store().AddArray(array);
        return store().AddVolume(volume);
    }

    // Sets only what decides the level, leaving the other fields at the spec's defaults. The level
    // alone is not enough: level 5 with 1 domain is RAID 5, with 2 domains RAID 50.
    static Sim::RaidVolumeSpec volumeSpec(std::uint32_t level, std::uint32_t domains,
                                          const char* name = "Data") {
        Sim::RaidVolumeSpec volume;
        volume.name = name;
        volume.raidLevel = level;
        volume.numDomains = domains;
        return volume;
    }

    Sim::RaidConfigStore& store() { return *sata_.raidConfig; }

    // The first volume's record, from a new session.
    _KRA_VolumeInfo firstVolume() {
        DWORD session = openSession();
        std::vector<DWORD> volumes = handlesOf(&KraGetVolumeHandles, session);
        _KRA_VolumeInfo info{};
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one. The failure is recorded by hand, and the zeroed record keeps the caller from
        // indexing an empty list.
        if (volumes.empty()) {
            ADD_FAILURE() << "no volume";
            return info;
        }
        EXPECT_KRA_OK(KraGetVolumeInfo(session, volumes[0], &info));
        return info;
    }

    Sim::BuiltController sata_;
};

// One row of the level table: driverLevel to flags go into the store, and the last three fields
// are expected in the record. The name becomes part of the test name, so it must be unique and
// free of spaces and punctuation.
struct LevelCase {
    const char* name;
    std::uint32_t driverLevel;
    std::uint32_t domains;
    std::size_t members;
    DWORD flags;
    std::uint32_t kraRaidLevel;
    std::uint32_t zulRaidLevel;
    std::uint32_t meboSync;
};

// The base already derives from the test class through ApiTest, so only the parameter interface is
// added.
class VolumeLevelTest : public VolumeQueryTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(VolumeLevelTest, TheDriverLevelMembersAndMirrorsGiveTheLevel) {
    std::vector<std::size_t> ports;
    // Takes ports from 0 upwards, so a row can ask for at most the six disks of the controller.
    for (std::size_t port = 0; port < GetParam().members; ++port) {
        ports.push_back(port);
    }
    unsigned volume = addVolume(ports, volumeSpec(GetParam().driverLevel, GetParam().domains));
    // Word 27 of the volume record holds its flags. It is patched after addVolume, which supplies
    // the ordinal that finds the record.
    store().VolumeWords(volume)[27] = GetParam().flags;
    _KRA_VolumeInfo info = firstVolume();
    EXPECT_EQ(info.kraRaidLevel, GetParam().kraRaidLevel);
    EXPECT_EQ(info.zulRaidLevel, GetParam().zulRaidLevel);
    EXPECT_EQ(info.meboSyncSetting, GetParam().meboSync);
    EXPECT_EQ(info.numDisks, GetParam().members);
}

// With driver level 1 and two domains the member count decides: 4 gives Raid10, 3 or 5 gives
// Raid1E, and 2 gives Raid1 unless a recovery flag turns it into RaidMebo. Several levels have no
// counterpart in the second numbering and report 0 there, among them Raid1E, the single-disk RAID
// 0 and Raid50.
INSTANTIATE_TEST_SUITE_P(Levels, VolumeLevelTest,
                         testing::Values(LevelCase{"Raid10", 1, 2, 4, 0, Raid10, Raid10, 0},
                                         LevelCase{"Raid1EOfFive", 1, 2, 5, 0, Raid1E, 0, 0},
                                         LevelCase{"Raid1EOfThree", 1, 2, 3, 0, Raid1E, 0, 0},
                                         LevelCase{"Raid1", 1, 2, 2, 0, Raid1, Raid1, 0},
                                         LevelCase{"RecoveryManual", 1, 2, 2, 0x800, RaidMebo, 0, 1},
                                         LevelCase{"RecoveryAutomatic", 1, 2, 2, 0x400, RaidMebo, 0, 2},
                                         LevelCase{"Raid0", 0, 1, 3, 0, Raid0, Raid0, 0},
                                         LevelCase{"SingleDiskRaid0", 0, 1, 1, 0, RaidSDR0, 0, 0},
                                         LevelCase{"Raid5", 5, 1, 3, 0, Raid5, Raid5, 0},
                                         LevelCase{"Raid50", 5, 2, 6, 0, Raid50, 0, 0}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST_F(VolumeQueryTest, TheRecordsFieldsAsTheDriverHoldsThem) {
    Sim::RaidVolumeSpec wantedVolume = volumeSpec(1, 2, "Mirror");
    wantedVolume.sizeMB = 400000;
    wantedVolume.stripKB = 128;
    wantedVolume.cacheMode = 1;
    wantedVolume.rwhMode = 4;
    wantedVolume.systemVolume = true;
    unsigned volume = addVolume({0, 1}, wantedVolume);
    store().DeviceConfigWords(volume)[Groups::DeviceConfig::MIGR_PERCENT] = 5000;
    store().VolumeWords(volume)[21] = 1; // migration in progress
    _KRA_VolumeInfo info = firstVolume();
    EXPECT_STREQ(info.volumeName, "Mirror");
    EXPECT_STREQ(info.deviceSerialNumber, "Mirror");
    // 400000 MB become 419,430,400,000 bytes. The ull suffix makes the shift a 64-bit one, since
    // the result does not fit in 32 bits.
    EXPECT_EQ(info.totalSize, 400000ull << 20);
    // Some driver values are translated, not copied: a strip of 128 KB is reported as 64, cache
    // mode 1 as policy 3, and rwhMode 4 as 2.
    EXPECT_EQ(info.stripSize, 64u);
    EXPECT_EQ(info.cachePolicy, 3u);
    EXPECT_EQ(info.zulRwhMode, 2u);
    EXPECT_EQ(info.systemVolume, 1u);
    EXPECT_EQ(info.migrating, 1u);
    // Progress is scaled to the 32-bit range: 429496 is 2 to the power of 32 divided by 10000,
    // rounded down. The stored 5000 therefore gives 2,147,480,000, about half of the range.
    EXPECT_EQ(info.migrProgress, 5000u * 429496u);
    EXPECT_EQ(info.logicalSectorSize, 512u);
    EXPECT_EQ(info.kraVolumeState, 1u);
    EXPECT_EQ(info.zulState, 1u);
    EXPECT_EQ(info.initialized, 1u);
    EXPECT_NE(info.arrayHandle, 0u);
    // Both members on one controller of a SATA session: they share the host byte.
    EXPECT_EQ(info.bootableVolume, 1u);
    expectNoViolations();
}

// One row of the state table. A single expected state serves both the kra and the zul field, which
// must agree.
struct StateCase {
    const char* name;
    std::uint32_t stateCode;
    DWORD flags;
    std::uint32_t state;
    std::uint32_t initialized;
};

class VolumeStateTest : public VolumeQueryTest, public testing::WithParamInterface<StateCase> {};

TEST_P(VolumeStateTest, TheStateCodeAndFlagsGiveTheState) {
    Sim::RaidVolumeSpec wantedVolume = volumeSpec(1, 2);
    wantedVolume.state = GetParam().stateCode;
    unsigned volume = addVolume({0, 1}, wantedVolume);
    store().VolumeWords(volume)[27] = GetParam().flags;
    _KRA_VolumeInfo info = firstVolume();
    EXPECT_EQ(info.kraVolumeState, GetParam().state);
    EXPECT_EQ(info.zulState, GetParam().state);
    EXPECT_EQ(info.initialized, GetParam().initialized);
}

// The reported states have their own numbering: code 5 becomes 4, code 11 becomes 13, and the
// unknown code 40 becomes 0. Flag 0x2000 outranks the code, turning a failed volume's 3 into 9 and
// its initialized from 0 to 1. Flag 0x100 clears initialized but leaves the state at 1.
INSTANTIATE_TEST_SUITE_P(
    States, VolumeStateTest,
    testing::Values(StateCase{"Normal", 0, 0, 1, 1}, StateCase{"Uninitialised", 1, 0, 10, 1},
                    StateCase{"Degraded", 2, 0, 2, 0}, StateCase{"Failed", 3, 0, 3, 0},
                    StateCase{"Initialising", 5, 0, 4, 0}, StateCase{"Rebuilding", 6, 0, 5, 0},
                    StateCase{"Verifying", 7, 0, 6, 1}, StateCase{"DiskReplace", 11, 0, 13, 1},
                    StateCase{"UnknownCode", 40, 0, 0, 1}, StateCase{"LockedEvenWhenFailed", 3, 0x2000, 9, 1},
                    StateCase{"NotInitialisedFlag", 0, 0x100, 1, 0}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST_F(VolumeQueryTest, ANormalRaid0WithAFailedMemberReportsIt) {
    addVolume({0, 1}, volumeSpec(0, 1));
    unsigned failed = Sim::MachineBuilder::RaidOrdinalOfPort(sata_, 1);
    // Changes only the disk's record. The volume's own state code still says normal, so the 16 has
    // to come from looking at the members.
    store().BreakWord(3, failed, 0, Groups::Disk::STATE_FLAGS, 0x14);
    EXPECT_EQ(firstVolume().kraVolumeState, 16u);
}

// The same failed member as in the RAID 0 case above, but a mirror keeps state 1: the member check
// must not be applied to this level.
TEST_F(VolumeQueryTest, ANormalRaid1WithAFailedMemberStaysNormal) {
    addVolume({0, 1}, volumeSpec(1, 2));
    unsigned failed = Sim::MachineBuilder::RaidOrdinalOfPort(sata_, 1);
    store().BreakWord(3, failed, 0, Groups::Disk::STATE_FLAGS, 0x14);
    EXPECT_EQ(firstVolume().kraVolumeState, 1u);
}

TEST_F(VolumeQueryTest, ArraysReportTheirRecord) {
    addVolume({0, 1, 2}, volumeSpec(5, 1));
    Sim::RaidArraySpec second;
    second.members = {Sim::MachineBuilder::RaidOrdinalOfPort(sata_, 3)};
    second.writeCache = true;
    unsigned busy = store().AddArray(second);
    // The lambda runs at once and adds the array index to the spec. It bypasses addVolume, which
    // would create another array without the write cache.
    store().AddVolume([&] {
        Sim::RaidVolumeSpec wantedVolume = volumeSpec(0, 1, "Single");
        wantedVolume.array = busy;
        return wantedVolume;
    }());
    // Overwrites the state of the second array only, so the untouched first one reports 1 and this
    // one 0.
    store().ArrayWords(busy)[Groups::Array::STATE] = 7;
    DWORD session = openSession();
    std::vector<DWORD> arrays = handlesOf(&KraGetArrayHandles, session);
    ASSERT_EQ(arrays.size(), 2u);
    _KRA_ArrayInfo first{};
    EXPECT_KRA_OK(KraGetArrayInfo(session, arrays[0], &first));
    EXPECT_STREQ(first.name, "SATA_Array_0000");
    EXPECT_EQ(first.state, 1u);
    EXPECT_EQ(first.numDisks, 3u);
    EXPECT_EQ(first.numVolumes, 1u);
    EXPECT_EQ(first.writeCachePolicy, 1u);
    EXPECT_EQ(first.arrayHandle, arrays[0]);
    _KRA_ArrayInfo second_{};
    EXPECT_KRA_OK(KraGetArrayInfo(session, arrays[1], &second_));
    EXPECT_STREQ(second_.name, "SATA_Array_0001");
    EXPECT_EQ(second_.state, 0u);
    EXPECT_EQ(second_.writeCachePolicy, 2u);
    // The expected size is read back from the store in megabytes and widened before the shift,
    // which could otherwise lose its upper bits.
    EXPECT_EQ(second_.totalSize, static_cast<std::uint64_t>(store().ArrayWords(busy)[Groups::Array::TOTAL_MB])
                                     << 20);
    _KRA_ArrayInfo none{};
    ApiTestSupport::Outcome outcome = ApiTestSupport::Take(KraGetArrayInfo(session, 991, &none));
    EXPECT_EQ(outcome.message, "Invalid Handle passed in internalKraArrayInfo, Received: 991");
}

TEST_F(VolumeQueryTest, MigrationIsRefusedForAnArrayWithARaid1Volume) {
    addVolume({0, 1}, volumeSpec(1, 2, "Mirror"));
    unsigned recovery = addVolume({2, 3}, volumeSpec(1, 2, "Recovery"));
    // Both volumes have driver level 1, but this flag makes the second a recovery volume. It is no
    // longer a Raid1 to the check, so its array may migrate.
    store().VolumeWords(recovery)[27] = 0x800;
    DWORD session = openSession();
    std::vector<DWORD> arrays = handlesOf(&KraGetArrayHandles, session);
    ASSERT_EQ(arrays.size(), 2u);
    std::uint32_t result = 0;
    auto check = [&](DWORD array) {
        // The checked function is internal and works on a Session, so the frame looks one up from
        // the handle, lends it to the lambda and hands back the error.
        return ApiTestSupport::Take(RunKraFrame(session, [&](Session* borrowed) {
            return internalKraCheckArrayForSupportedMigration(borrowed, array);
        }));
    };
    ApiTestSupport::Outcome mirror = check(arrays[0]);
    EXPECT_EQ(mirror.errorCode, 0xA001000Eu);
    EXPECT_EQ(mirror.message, "Migration is not supported");
    EXPECT_EQ(check(arrays[1]).errorType, 0u);
    ApiTestSupport::Outcome unknown = check(4242);
    EXPECT_EQ(unknown.errorCode, 0xA0000004u);
    EXPECT_EQ(unknown.message,
              "Invalid Handle passed in to internalKraCheckArrayForSupportedMigration, Received: 4242");
    (void)result;
}

TEST_F(VolumeQueryTest, AVolumeHandleThatMatchesNothingIsReportedByTheControllerLookup) {
    addVolume({0, 1}, volumeSpec(1, 2));
    DWORD session = openSession();
    _KRA_VolumeInfo info{};
    // The code and text pin which lookup refuses the handle: they differ from the "Invalid Handle
    // passed" errors that the array calls give for an unknown handle.
    ApiTestSupport::Outcome outcome = ApiTestSupport::Take(KraGetVolumeInfo(session, 555, &info));
    EXPECT_EQ(outcome.errorCode, 0xA0000006u);
    EXPECT_EQ(outcome.message, "Failed to get volume for the given volume handle");
}

} // namespace
