// Deleting a volume through the C API: the rules, the delete's one more
// discovery, the clearing of an emptied array's present members on it, the
// journaling drive given back by a call of its own, and the volumes and disks
// a new session shows afterwards.
#include "VolumeActionTestMachine.h"

namespace {

namespace G = Sim::RaidGroups;

constexpr char PARITY[] = "Parity", FIRST[] = "First", SECOND[] = "Second";

// A RAID 5 volume "Parity", the only one of the array of ports 0 to 2; two
// volumes "First" and the system volume "Second" on the array of ports 3 and 4;
// the disk of port 5 is free.
class VolumeDeleteTest : public VolumeActionTest {
protected:
    VolumeDeleteTest() {
        parity_ = addVolume(addArray({0, 1, 2}), PARITY, 5);
        unsigned pair = addArray({3, 4});
        addVolume(pair, FIRST, 1, 50000);
        Sim::RaidVolumeSpec second;
        second.name = SECOND;
        second.array = pair;
        second.raidLevel = 1;
        second.sizeMB = 50000;
        second.systemVolume = true;
        store().AddVolume(second);
    }

    unsigned parity_ = 0;
};

TEST_F(VolumeDeleteTest, TheOnlyVolumeOfAnArrayGoesAndItsMembersAreClearedOnAFreshSession) {
    DWORD parity = volumeHandle(PARITY);
    startRecording();
    KraResult result = Take(KraVolumeDelete(parity));
    EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << result.debug;
    std::vector<Write> volumeActions = writesOf(VOLUME_ACTION);
    EXPECT_EQ(volumeActions,
              (std::vector<Write>{{VOLUME_ACTION, 0, 1}, {VOLUME_ACTION, 1, 0}, {VOLUME_ACTION, 2, 0}}));
    // The action's discovery and the one after the delete.
    EXPECT_EQ(discoveries(), 2u);
    // Each member is erased and passed through, in the controller's order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (std::size_t port : {0u, 1u, 2u}) {
        expected.emplace_back(ordinalOfPort(port), 14);
        expected.emplace_back(ordinalOfPort(port), 2);
    }
    EXPECT_EQ(diskActions(), expected);

    EXPECT_EQ(volumeNames(), (std::vector<std::string>{FIRST, SECOND}));
    for (std::size_t port : {0u, 1u, 2u}) {
        _KRA_EndDeviceInfo disk = diskOnPort(port);
        EXPECT_EQ(disk.arrayHandle, 0u);
        EXPECT_EQ(disk.kraDiskUsage, KraDiskUsagePassThru);
    }
    EXPECT_NE(diskOnPort(3).arrayHandle, 0u);
    expectNoViolations();
}

TEST_F(VolumeDeleteTest, OneOfTwoVolumesGoesWithoutClearingADiskButWithOneMoreDiscovery) {
    DWORD first = volumeHandle(FIRST);
    startRecording();
    EXPECT_KRA_OK(KraVolumeDelete(first));
    EXPECT_EQ(discoveries(), 2u);
    EXPECT_EQ(writesOf(DISK_ACTION), std::vector<Write>{});
    EXPECT_EQ(volumeNames(), (std::vector<std::string>{PARITY, SECOND}));
    EXPECT_EQ(diskOnPort(3).kraDiskUsage, KraDiskUsageArrayMember);
}

TEST_F(VolumeDeleteTest, TheRulesRefuseBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        DWORD handle;
        std::uint32_t errorCode;
        const char* message;
        const char* debug;
    };
    const Case cases[] = {
        {"a system volume", volumeHandle(SECOND), StatusCode(18), "Volume is system", ""},
        {"an unknown handle", 0x7FFF0000, StatusCode(3), "Controller not found",
         "Volume not found in internalKraVolumeDelete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRecording();
        KraResult result = Take(KraVolumeDelete(c.handle));
        EXPECT_EQ(result.errorCode, c.errorCode);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.debug, c.debug);
        EXPECT_EQ(writes(), std::vector<Write>{});
        EXPECT_EQ(discoveries(), 1u);
    }
}

TEST_F(VolumeDeleteTest, ADeleteTheDriverRefusesClearsNothing) {
    DWORD parity = volumeHandle(PARITY);
    store().VolumeWords(parity_)[G::Volume::STATE] = Sim::RaidVolumeState::VERIFYING;
    store().DeviceConfigWords(parity_)[G::DeviceConfig::MIGR_PERCENT] = 0;
    startRecording();
    KraResult result = Take(KraVolumeDelete(parity));
    EXPECT_EQ(result.errorCode, 0xA0060016u);
    EXPECT_NE(result.debug.find("Unable to delete volume"), std::string::npos) << result.debug;
    EXPECT_EQ(writesOf(DISK_ACTION), std::vector<Write>{});
    EXPECT_EQ(discoveries(), 1u);
    EXPECT_EQ(store().VolumeCount(), 3u);
}

TEST_F(VolumeDeleteTest, TheJournalingDriveOfTheVolumeIsGivenBack) {
    unsigned drive = ordinalOfPort(5);
    store().DiskWords(drive)[G::Disk::USAGE] = Sim::RaidDiskUsage::JOURNALING;
    store().SetJournalingDrive(parity_, drive);
    store().DeviceConfigWords(parity_)[G::DeviceConfig::RWH_MODE] = 2;
    _KRA_VolumeInfo before = volumeNamed(PARITY);
    ASSERT_EQ(before.zulRwhMode, KraRwhModeJournalingDrive);
    ASSERT_EQ(before.journalingDriveHandle, diskHandle(5));
    startRecording();
    EXPECT_KRA_OK(KraVolumeDelete(before.volumeHandle));
    // The delete's discovery, the unmarking call's own and the one after the delete.
    EXPECT_EQ(discoveries(), 3u);
    _KRA_EndDeviceInfo given = diskOnPort(5);
    EXPECT_EQ(given.kraDiskUsage, KraDiskUsagePassThru);
    EXPECT_EQ(diskOnPort(0).kraDiskUsage, KraDiskUsagePassThru);
}

} // namespace
