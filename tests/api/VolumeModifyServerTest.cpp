// The volume changes on the mixed server: its NVMe RAID 0 volume migrated to
// RAID 5 or grown by one of the controller's free disks, and its SATA mirror.
#include "VolumeModifyTestMachine.h"

namespace {

namespace Words = Sim::RaidGroups;
using Triggers = std::vector<std::uint32_t>;

class VolumeModifyServerTest : public VolumeModifyTestBase {
protected:
    void SetUp() override {
        VolumeModifyTestBase::SetUp();
        server_ = Sim::Presets::BuildMixedServer(machine_);
    }
    Sim::RaidConfigStore& nvme() { return *server_.nvme.raidConfig; }
    // The ordinal of the NVMe controller's first free drive.
    unsigned freeOrdinal() {
        for (unsigned d = 0; d < nvme().DiskCount(); ++d) {
            if (nvme().DiskWords(d)[Words::Disk::USAGE] == Sim::RaidDiskUsage::PASS_THROUGH) {
                return d;
            }
        }
        ADD_FAILURE() << "no free NVMe drive";
        return 0;
    }
    DWORD stripe() const { return volumeNamed(Sim::Presets::SERVER_STRIPE_VOLUME); }
    KraResult migrate(DWORD volume, std::uint32_t level, std::uint32_t strip, std::vector<DWORD> disks) {
        return Take(modifyLevel(volume, level, strip, disks));
    }

    Sim::Presets::MixedServer server_;
};

TEST_F(VolumeModifyServerTest, Raid0ToRaid5NeedsAnAddedDisk) {
    look();
    auto triggers = mark(server_.nvme);
    KraResult refused = migrate(stripe(), Raid5, StripSize64kB, {});
    EXPECT_EQ(refused.status, 31u);
    EXPECT_EQ(refused.message, "KraAddDisksToArray: Not enough disks for passed raid level.");
    EXPECT_TRUE(triggers.Since().empty());

    DWORD added = diskOf(server_.nvme, freeOrdinal());
    KraResult result = migrate(stripe(), Raid5, StripSize64kB, {added});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{Sim::RaidTrigger::DISK_ACTIONS, Sim::RaidTrigger::PARSE_MIGRATION,
                                          Sim::RaidTrigger::MIGRATE_VOLUME}));
    _KRA_VolumeInfo during = volumeInfo(stripe());
    EXPECT_EQ(during.migrating, 1u);
    EXPECT_EQ(during.kraRaidLevel, Raid5);
    EXPECT_EQ(during.numDisks, 3u);
    EXPECT_EQ(diskInfo(added).arrayHandle, during.arrayHandle);
    _KRA_VolumeInfo after = volumeInfo(stripe());
    for (int reads = 0; reads < 10 && after.migrating != 0; ++reads) {
        after = volumeInfo(stripe());
    }
    EXPECT_EQ(after.migrating, 0u);
    EXPECT_EQ(after.kraVolumeState, KraVolumeStateNormal);
    EXPECT_EQ(after.stripSize, StripSize64kB);
    EXPECT_EQ(after.totalSize, 1800000ull << 20); // the size asked for: the volume's own
    // The SATA mirror is left as it was.
    EXPECT_EQ(server_.sata.raidConfig->VolumeWords(0)[Words::Volume::STATE], 0u);
    expectNoViolations();
}

TEST_F(VolumeModifyServerTest, OwnLevelWithADiskExpandsTheArray) {
    look();
    auto triggers = mark(server_.nvme);
    KraResult result = migrate(stripe(), Raid0, StripSize128kB, {diskOf(server_.nvme, freeOrdinal())});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{Sim::RaidTrigger::DISK_ACTIONS, Sim::RaidTrigger::PARSE_EXPAND,
                                          Sim::RaidTrigger::EXPAND_ARRAY}));
}

TEST_F(VolumeModifyServerTest, StripOnlyChangeOfAMirrorIsRefused) {
    look();
    KraResult result = migrate(volumeNamed(Sim::Presets::SERVER_MIRROR_VOLUME), Raid1, StripSize32kB, {});
    EXPECT_EQ(result.status, 7u);
    EXPECT_EQ(result.message, "Must change a RAID level if changing strip size");
}

TEST_F(VolumeModifyServerTest, DualDriveMemberStopsARaid0MigrationButNotAnExpansion) {
    Sim::RecordWords& member = nvme().DiskWords(0);
    PutRecordText(member, Words::Disk::SERIAL, 20, "QD2000X0201-A");
    PutRecordText(member, Words::Disk::MODEL, 40, "Quarn NVMe Duo QD2 2TB");
    look();
    DWORD added = diskOf(server_.nvme, freeOrdinal());
    KraResult refused = migrate(stripe(), Raid5, StripSize64kB, {added});
    EXPECT_EQ(refused.status, 45u);
    EXPECT_EQ(refused.errorCode, 0xA001002Du);
    EXPECT_EQ(refused.message, "Cannot migrate RAID0 volume with Brisvallen x8 disk(s).");
    KraResult grown = migrate(stripe(), Raid0, StripSize128kB, {added});
    EXPECT_TRUE(grown.Succeeded()) << std::hex << grown.errorCode << " " << grown.message;
}

// Rule 4: an array of two volumes, one of them a mirror, takes no migration at all.
TEST_F(VolumeModifyServerTest, ArrayOfTwoVolumesWithAMirrorTakesNoMigration) {
    Sim::RaidVolumeSpec second;
    second.name = "SataMirror2";
    second.raidLevel = 1;
    second.numDomains = 2;
    second.sizeMB = 10000;
    server_.sata.raidConfig->AddVolume(second);
    look();
    KraResult result = migrate(volumeNamed(Sim::Presets::SERVER_MIRROR_VOLUME), Raid1, StripSize64kB, {});
    EXPECT_EQ(result.status, 14u);
    EXPECT_EQ(result.message, "Migration is not supported");
}

} // namespace
