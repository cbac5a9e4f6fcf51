// The disk action workers that other actions build on: claim, clear metadata
// (with the online step it takes for a manually offline disk) and mark as
// journaling drive, on a SATA controller whose disks all have RAID records.
#include "DiskActionTestMachine.h"

namespace {

// The workstation's disks, with RAID records here.
constexpr char FREE_DISK[] = "QS2400A0001";  // port 0
constexpr char OTHER_DISK[] = "QS2400A0002"; // port 1

constexpr DiskRole PASS_THROUGH{KraDiskStateNormal, KraDiskUsagePassThru};
constexpr DiskRole CLAIMED{KraDiskStateNormal, KraDiskUsageUnknown};

class DiskActionWorkerTest : public DiskActionTest {
protected:
    void SetUp() override {
        DiskActionTest::SetUp();
        sata_ = buildSataWithRecords();
    }
    Sim::RaidConfigStore& store() { return *sata_.raidConfig; }

    Sim::BuiltController sata_;
};

TEST_F(DiskActionWorkerTest, ClaimedDiskGoesBackToPassThroughWhenItsMetadataIsCleared) {
    DWORD disk = diskHandle(FREE_DISK);
    ASSERT_EQ(roleOf(diskInfo(FREE_DISK)), PASS_THROUGH);
    EXPECT_KRA_OK(KraDiskClaim(disk));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), CLAIMED);
    // A claimed disk is no longer pass-through: a second claim is refused.
    KraResult again = Take(KraDiskClaim(disk));
    EXPECT_EQ(again.status, 18u);
    EXPECT_EQ(again.errorCode, 0xA0010012u);
    EXPECT_EQ(again.message, "");

    EXPECT_KRA_OK(KraDiskClearMetadata(disk));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), PASS_THROUGH);
    EXPECT_EQ(roleOf(diskInfo(OTHER_DISK)), PASS_THROUGH);
    expectNoViolations();
}

TEST_F(DiskActionWorkerTest, JournalingDriveIsMarkedAndCleared) {
    DWORD disk = diskHandle(FREE_DISK);
    EXPECT_KRA_OK(KraDiskMarkAsJournaling(disk, 0));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageJournaling}));
    // No volume names it: its metadata can be cleared.
    EXPECT_KRA_OK(KraDiskClearMetadata(disk));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), PASS_THROUGH);
}

TEST_F(DiskActionWorkerTest, JournalingDriveWithAnArrayIsRefusedEvenUninitialised) {
    DWORD disk = diskHandle(FREE_DISK);
    KraResult result = Take(KraDiskMarkAsJournaling(disk, 7));
    EXPECT_EQ(result.status, 3u);
    EXPECT_EQ(result.errorCode, 0xA0010003u);
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), PASS_THROUGH);
    EXPECT_KRA_OK(KraFinalize());
    result = Take(KraDiskMarkAsJournaling(disk, 7));
    EXPECT_EQ(result.status, 3u);
    result = Take(KraDiskMarkAsJournaling(disk, 0));
    EXPECT_EQ(result.status, 12u);
}

TEST_F(DiskActionWorkerTest, ManuallyOfflineDiskIsBroughtOnlineBeforeItIsErased) {
    unsigned ordinal = ordinalOfPort(sata_, 0);
    store().DiskWords(ordinal)[Sim::RaidGroups::Disk::USAGE] = Sim::RaidDiskUsage::SPARE;
    store().SetManualOffline(ordinal, true);
    ASSERT_EQ(roleOf(diskInfo(FREE_DISK)), (DiskRole{KraDiskStateManualOffline, KraDiskUsageSpare}));
    EXPECT_KRA_OK(KraDiskClearMetadata(diskHandle(FREE_DISK)));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), PASS_THROUGH);
    // Online, then erase and pass-through: three disk-action triggers.
    EXPECT_EQ(store().Triggers(), (std::vector<std::uint32_t>{2, 2, 2}));
}

TEST_F(DiskActionWorkerTest, LockedDiskIsNotMarkedAsJournalingDrive) {
    KraResult result = Take(KraDiskMarkAsJournaling(diskHandle(LOCKED_DISK), 0));
    EXPECT_EQ(result.status, 18u);
    EXPECT_EQ(result.errorCode, 0xA0010012u);
    EXPECT_TRUE(store().Triggers().empty());
}

// The library's rules pass; the driver refuses to claim the system's own disk.
TEST_F(DiskActionWorkerTest, DriverRefusalIsTheClaimsFailure) {
    store().SetSystemDisk(ordinalOfPort(sata_, 1), true);
    KraResult result = Take(KraDiskClaim(diskHandle(OTHER_DISK)));
    EXPECT_EQ(result.status, 16u);
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(result.errorCode, 0xA0060024u);
    EXPECT_EQ(result.message, "TriggerTransaction operation failed for Trigger: DiskActions");
    EXPECT_EQ(result.debug, "Unable to verify the trigger!\nUnable to claim disk");
    EXPECT_EQ(store().Outcomes().back().errorNum, Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
    EXPECT_EQ(roleOf(diskInfo(OTHER_DISK)), PASS_THROUGH);
    // The device event was given back: the next action on the controller proceeds.
    EXPECT_KRA_OK(KraDiskClaim(diskHandle(FREE_DISK)));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), CLAIMED);
}

} // namespace
