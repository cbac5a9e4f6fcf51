// The volume changes end to end on the simulated machine: which triggers each
// kind of change fires, the record they write, the requests they send, and
// what the picture shows afterwards.
#include "VolumeModifyTestMachine.h"

#include "platform/ByteOrder.h"

namespace {

namespace Words = Sim::RaidGroups;
using Triggers = std::vector<std::uint32_t>;
constexpr std::uint32_t CLAIM = Sim::RaidTrigger::DISK_ACTIONS, PARSE_EXPAND = Sim::RaidTrigger::PARSE_EXPAND,
                        EXPAND = Sim::RaidTrigger::EXPAND_ARRAY,
                        PARSE_MIGRATION = Sim::RaidTrigger::PARSE_MIGRATION,
                        MIGRATE = Sim::RaidTrigger::MIGRATE_VOLUME;
constexpr std::size_t DATA = TestSupport::RequestLog::DATA;

TEST(VolumeModifySizing, EstimateByLevel) {
    constexpr std::uint64_t s = 1000;
    EXPECT_EQ(EstimateVolumeSize(Raid0, s, 3), 3000u);
    EXPECT_EQ(EstimateVolumeSize(Raid1, s, 2), 1000u);
    EXPECT_EQ(EstimateVolumeSize(RaidMebo, s, 2), 1000u);
    EXPECT_EQ(EstimateVolumeSize(Raid10, s, 4), 2000u);
    EXPECT_EQ(EstimateVolumeSize(Raid5, s, 4), 3000u);
    EXPECT_EQ(EstimateVolumeSize(RaidSDR0, s, 1), 0u);
    EXPECT_EQ(EstimateVolumeSize(Raid5, s, 0), 0u);
}

TEST(VolumeModifySizing, StripSizeOfAddedDisksByMemberCount) {
    const std::pair<unsigned, std::uint32_t> table[] = {
        {3, StripSize64kB},  {4, StripSize32kB},   {5, StripSize128kB}, {6, StripSize64kB},
        {7, StripSize128kB}, {8, StripSize16kB},   {10, StripSize64kB}, {12, StripSize32kB},
        {16, StripSize8kB},  {17, StripSize128kB}, {20, StripSize32kB}, {24, StripSize16kB},
        {32, StripSize64kB},
    };
    for (const auto& [members, strip] : table) {
        EXPECT_EQ(AddDisksStripSizeFor(members), strip) << members;
    }
}

class VolumeModifyTest : public VolumeModifyTestBase {
protected:
    void build(unsigned nvmeMembers = 4, unsigned nvmeFree = 2) {
        server_ = Sim::Presets::BuildModificationServer(machine_, nvmeMembers, nvmeFree);
        look();
    }
    Sim::RaidConfigStore& sata() { return *server_.sata.raidConfig; }
    DWORD sataVolume() const { return volumeNamed(Sim::Presets::MODIFY_SATA_VOLUME); }
    DWORD sataArray() const { return arrayOfVolume(Sim::Presets::MODIFY_SATA_VOLUME); }
    DWORD nvmeArray() const { return arrayOfVolume(Sim::Presets::MODIFY_NVME_VOLUME); }
    DWORD sataFree(unsigned n) const { return diskOfPort(server_.sata, 3 + n); }

    KraResult migrate(DWORD volume, std::uint32_t level, std::uint32_t strip, std::vector<DWORD> disks) {
        return Take(modifyLevel(volume, level, strip, disks));
    }
    KraResult addDisks(DWORD array, std::vector<DWORD> disks, _ZUL_StripSize strip = StripSizeUnknown) {
        return Take(KraAddDisksToArray(array, disks.data(), static_cast<DWORD>(disks.size()), strip));
    }
    // Word n of each new-volume record written since the log's restart.
    std::vector<std::uint32_t> recordWordsWritten(unsigned word) const {
        std::vector<std::uint32_t> values;
        for (const auto& request : log_.Sent()) {
            if (request.kind == "raid.set.group4" && request.input.size() >= DATA + 48) {
                values.push_back(Platform::ReadLe32(&request.input[DATA + 4 * word]));
            }
        }
        return values;
    }
    // The kinds of the requests sent since the log's restart, from the first of the kind on.
    std::vector<std::string> kindsFrom(const char* first) const {
        std::vector<std::string> kinds = log_.Kinds();
        auto start = std::find(kinds.begin(), kinds.end(), first);
        EXPECT_NE(start, kinds.end()) << first;
        return {start, kinds.end()};
    }
    // A request sequence written as runs of one kind.
    struct Sequence {
        std::vector<std::string> kinds;
        Sequence& Add(unsigned times, const char* kind) {
            kinds.insert(kinds.end(), times, kind);
            return *this;
        }
        // Set-up of the record for the added disks, then the trigger.
        Sequence& SetUpAndTrigger(unsigned raidDisks, unsigned added) {
            return Add(raidDisks + added, "raid.set.field199")
                .Add(1, "raid.set.field72")
                .Add(1, "raid.set.field76")
                .Add(1, "raid.set.group4")
                .Add(1, "raid.get.group1")
                .Add(1, "raid.set.field74")
                .Add(1, "raid.get.group1");
        }
    };
    // Reads the volume until its migration has ended (each read moves it on).
    _KRA_VolumeInfo settled(DWORD volume) {
        _KRA_VolumeInfo info = volumeInfo(volume);
        for (int reads = 0; reads < 10 && info.migrating != 0; ++reads) {
            info = volumeInfo(volume);
        }
        EXPECT_EQ(info.migrating, 0u);
        return info;
    }

    Sim::Presets::ModificationServer server_;
};

TEST_F(VolumeModifyTest, OwnLevelWithDisksExpandsTheArray) {
    build();
    auto triggers = mark(server_.sata);
    KraResult result = migrate(sataVolume(), Raid5, StripSize64kB, {sataFree(0)});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{CLAIM, PARSE_EXPAND, EXPAND}));
    // The disk joined the array; the volume grows over it as the migration runs.
    EXPECT_EQ(diskInfo(sataFree(0)).arrayHandle, sataArray());
    _KRA_VolumeInfo volume = settled(sataVolume());
    EXPECT_EQ(volume.numDisks, 4u);
    EXPECT_EQ(volume.kraRaidLevel, Raid5);
    EXPECT_EQ(volume.kraVolumeState, KraVolumeStateNormal);
    expectNoViolations();
}

TEST_F(VolumeModifyTest, StripOnlyChangeOfRaid5MigratesAndShowsTheNewStrip) {
    build();
    auto triggers = mark(server_.sata);
    KraResult result = migrate(sataVolume(), Raid5, StripSize32kB, {});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{PARSE_MIGRATION, MIGRATE}));
    _KRA_VolumeInfo during = volumeInfo(sataVolume());
    EXPECT_EQ(during.migrating, 1u);
    EXPECT_EQ(during.kraVolumeState, KraVolumeStateGeneralMigration);
    EXPECT_GT(during.migrProgress, 0u);
    _KRA_VolumeInfo after = settled(sataVolume());
    EXPECT_EQ(after.stripSize, StripSize32kB);
    EXPECT_EQ(after.kraRaidLevel, Raid5);
    EXPECT_EQ(after.totalSize, 800000ull << 20);
}

TEST_F(VolumeModifyTest, ExpandAcceptsOnlySizeZeroAndAsksForTheLargest) {
    build();
    log_.Restart();
    KraResult refused = Take(KraExpandVolume(sataVolume(), 1));
    EXPECT_EQ(refused.status, 6u);
    EXPECT_EQ(refused.message, "Cannot expand volume to specific size. 0 is the only parameter allowed.");
    EXPECT_TRUE(log_.Sent().empty()); // no discovery
    EXPECT_EQ(Take(KraCanExpandVolume(sataVolume(), 2)).status, 6u);

    auto triggers = mark(server_.sata);
    KraResult result = Take(KraExpandVolume(sataVolume(), 0));
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{PARSE_MIGRATION, MIGRATE}));
    EXPECT_EQ(recordWordsWritten(5), (std::vector<std::uint32_t>{0x40000000, 0x40000000}));
    // Three members of 457862 MB hold twice that as RAID 5.
    EXPECT_EQ(settled(sataVolume()).totalSize, (2ull * 457862) << 20);

    EXPECT_KRA_OK(KraFinalize());
    EXPECT_EQ(Take(KraExpandVolume(sataVolume(), 1)).status, 12u);
}

TEST_F(VolumeModifyTest, CanExpandFiresOnlyTheParseAndChangesNothing) {
    build();
    _KRA_VolumeInfo before = volumeInfo(sataVolume());
    auto triggers = mark(server_.sata);
    EXPECT_KRA_OK(KraCanExpandVolume(sataVolume(), 0));
    EXPECT_EQ(triggers.Since(), (Triggers{PARSE_MIGRATION}));
    _KRA_VolumeInfo after = volumeInfo(sataVolume());
    EXPECT_EQ(after.totalSize, before.totalSize);
    EXPECT_EQ(after.migrating, 0u);

    // A volume that fills its array cannot grow: the driver's answer is reported.
    sata().VolumeWords(0)[Words::Volume::SIZE_MB] = 2 * 457862;
    KraResult full = Take(KraCanExpandVolume(sataVolume(), 0));
    EXPECT_EQ(full.status, 6u);
    EXPECT_EQ(full.errorCode, 0xA0010006u);
    EXPECT_EQ(full.message, "TriggerTransaction operation failed for Trigger: ParseMigration");
    EXPECT_EQ(sata().VolumeWords(0)[Words::Volume::SIZE_MB], 2u * 457862);
}

TEST_F(VolumeModifyTest, AddedDiskOfTheSmallestMembersSizeJoinsAndOneByteLessDoesNot) {
    // The disk on port 4 has one byte less than the members: as many one-byte blocks.
    Sim::Presets::ModificationServer server = Sim::Presets::BuildModificationServer(machine_);
    server.sata.model->ports[4].disk = QuarnSsd("QS2400C0005", 937703088ull * 512 - 1);
    server.sata.raidConfig->DiskWords(
        Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 4))[Words::Disk::BLOCK_SIZE] = 1;
    server_ = server;
    look();
    EXPECT_EQ(diskInfo(sataFree(1)).totalSize + 1, diskInfo(diskOfPort(server_.sata, 0)).totalSize);
    KraResult tooSmall = migrate(sataVolume(), Raid5, StripSize64kB, {sataFree(1)});
    EXPECT_EQ(tooSmall.status, 37u);
    EXPECT_EQ(tooSmall.message, "Disk too small!");
    EXPECT_EQ(diskInfo(sataFree(0)).totalSize, diskInfo(diskOfPort(server_.sata, 0)).totalSize);
    EXPECT_TRUE(migrate(sataVolume(), Raid5, StripSize64kB, {sataFree(0)}).Succeeded());
}

TEST_F(VolumeModifyTest, MissingParametersAreRefusedNotRead) {
    build();
    KraResult result = Take(KraRaidLevelModify(sataVolume(), nullptr));
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(result.errorCode, 0xA0010002u);
}

TEST_F(VolumeModifyTest, SystemVolumeOfTwoTerabytesNeedsAGptMember) {
    build();
    std::vector<DWORD> three = {sataFree(0), sataFree(1), sataFree(2)};
    KraResult refused = addDisks(sataArray(), three);
    EXPECT_EQ(refused.status, 21u);
    EXPECT_EQ(refused.message, "Cannot Create >= 2TB system volume!");
    // A GPT partition table on one member lets it pass.
    sata().DiskWords(Sim::MachineBuilder::RaidOrdinalOfPort(server_.sata, 1))[56] |= 1u << 16;
    look();
    auto triggers = mark(server_.sata);
    KraResult result = addDisks(sataArray(), three);
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{CLAIM, CLAIM, CLAIM, PARSE_EXPAND, EXPAND}));
    EXPECT_EQ(settled(sataVolume()).numDisks, 6u);
}

TEST_F(VolumeModifyTest, AddDisksKeepsTheStripOfASataVolume) {
    build();
    log_.Restart();
    KraResult result = addDisks(sataArray(), {sataFree(0)}, StripSize8kB);
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(recordWordsWritten(6), (std::vector<std::uint32_t>{64, 64}));
    // The size asked for: a fourth of the volume per member, times three data members.
    std::uint32_t quarter = static_cast<std::uint32_t>(((800000ull << 20) / 3) * 3 >> 20);
    EXPECT_EQ(recordWordsWritten(5), (std::vector<std::uint32_t>{quarter, quarter}));
}

struct NvmeStripCase {
    unsigned members, free, added;
    _ZUL_StripSize argument;
    std::uint32_t stripKB;
};

class AddDisksNvmeStripTest : public VolumeModifyTest, public testing::WithParamInterface<NvmeStripCase> {};

TEST_P(AddDisksNvmeStripTest, StripSizeByResultingMemberCount) {
    const NvmeStripCase& c = GetParam();
    build(c.members, c.free);
    std::vector<DWORD> disks;
    for (unsigned n = 0; n < c.added; ++n) {
        disks.push_back(diskOf(server_.nvme, c.members + n));
    }
    log_.Restart();
    addDisks(nvmeArray(), disks, c.argument);
    std::vector<std::uint32_t> strips = recordWordsWritten(6);
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips.front(), c.stripKB);
}

INSTANTIATE_TEST_SUITE_P(Counts, AddDisksNvmeStripTest,
                         testing::Values(NvmeStripCase{15, 1, 1, StripSizeUnknown, 8},
                                         NvmeStripCase{4, 1, 1, StripSizeUnknown, 128},
                                         NvmeStripCase{3, 0, 0, StripSizeUnknown, 64},
                                         NvmeStripCase{4, 1, 1, StripSize16kB, 16}));

TEST_F(VolumeModifyTest, WriteCacheFailureEndsTheChangeBeforeTheRecord) {
    build();
    sata().DeviceConfigWords(0)[Words::DeviceConfig::RWH_MODE] = 3;
    sata().ScriptErrorNum(0);
    sata().ScriptErrorNum(29);
    look();
    auto triggers = mark(server_.sata);
    log_.Restart();
    KraResult result = migrate(sataVolume(), Raid5, StripSize64kB, {sataFree(0)});
    EXPECT_EQ(result.status, 25u);
    EXPECT_NE(result.debug.find("Unable to disable cache on disk"), std::string::npos);
    EXPECT_EQ(triggers.Since(), (Triggers{CLAIM, CLAIM}));
    EXPECT_TRUE(recordWordsWritten(0).empty());
    // The claim stays.
    EXPECT_EQ(diskInfo(sataFree(0)).kraDiskUsage, KraDiskUsageUnknown);
}

TEST_F(VolumeModifyTest, RequestSequenceOfAnExpansion) {
    build();
    log_.Restart();
    KraResult result = migrate(sataVolume(), Raid5, StripSize64kB, {sataFree(0)});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message;
    // The claim: the action staged on each of the six RAID disks, read back and
    // triggered; then twice the checkboxes (the six cleared, the added disk's
    // set), the indexes, the record and a trigger.
    Sequence expected;
    expected.Add(6, "raid.set.field209").Add(6, "raid.get.group3");
    expected.Add(1, "raid.get.group1").Add(1, "raid.set.field74").Add(1, "raid.get.group1");
    expected.SetUpAndTrigger(6, 1).SetUpAndTrigger(6, 1);
    EXPECT_EQ(kindsFrom("raid.set.field209"), expected.kinds);
    EXPECT_EQ(log_.WritesOf("raid.set.field74"), (TestSupport::RequestLog::Writes{{0, 2}, {0, 7}, {0, 8}}));
    unsigned added = Sim::MachineBuilder::RaidOrdinalOfPort(server_.sata, 3);
    TestSupport::RequestLog::Writes checks = log_.WritesOf("raid.set.field199");
    ASSERT_EQ(checks.size(), 14u);
    EXPECT_EQ(checks[6], (std::pair<std::uint32_t, std::uint32_t>{added, 1}));
    EXPECT_EQ(log_.WritesOf("raid.set.field76"), (TestSupport::RequestLog::Writes{{0, 0}, {0, 0}}));
    EXPECT_EQ(log_.WritesOf("raid.set.field72"),
              (TestSupport::RequestLog::Writes{{0, 0xFFFFFFFF}, {0, 0xFFFFFFFF}}));
}

TEST_F(VolumeModifyTest, RequestSequenceOfAMigration) {
    build();
    log_.Restart();
    KraResult result = migrate(sataVolume(), Raid5, StripSize16kB, {});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message;
    EXPECT_EQ(kindsFrom("raid.set.field199"), Sequence().SetUpAndTrigger(6, 0).SetUpAndTrigger(6, 0).kinds);
    EXPECT_EQ(log_.WritesOf("raid.set.field74"), (TestSupport::RequestLog::Writes{{0, 9}, {0, 10}}));
    // The record: the volume's name, its size, 16 kB strips, RAID 5 over no added member, write-hole code 3.
    EXPECT_EQ(recordWordsWritten(5), (std::vector<std::uint32_t>{800000, 800000}));
    EXPECT_EQ(recordWordsWritten(6), (std::vector<std::uint32_t>{16, 16}));
    EXPECT_EQ(recordWordsWritten(7), (std::vector<std::uint32_t>{5, 5}));
    EXPECT_EQ(recordWordsWritten(8), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(recordWordsWritten(11), (std::vector<std::uint32_t>{3, 3}));
}

// More disks than the 256 a first list holds: 6 SATA disks and 266 NVMe drives.
// The list is asked again with the number it reports, and the volume grows.
TEST_F(VolumeModifyTest, VolumesOfAMachineOfMoreThan256DisksCanBeChanged) {
    build(4, 262);
    DWORD volume = volumeNamed(Sim::Presets::MODIFY_NVME_VOLUME);
    ASSERT_NE(volume, 0u);
    auto triggers = mark(server_.nvme);
    KraResult result = Take(KraExpandVolume(volume, 0));
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{PARSE_MIGRATION, MIGRATE}));
}

// The large preset's NVMe volumes, whose members come after its 384 SATA
// disks, take a change as well; here one SATA controller stands for them.
TEST_F(VolumeModifyTest, LargePresetsNvmeVolumeCanBeChanged) {
    Sim::Presets::LargeMachine large = Sim::Presets::BuildLargeMachine(machine_, 1, 16);
    look();
    DWORD volume = volumeNamed("NVol_1");
    ASSERT_NE(volume, 0u);
    auto triggers = mark(large.nvme);
    KraResult result = migrate(volume, Raid5, StripSize32kB, {});
    ASSERT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << " / "
                                    << result.debug;
    EXPECT_EQ(triggers.Since(), (Triggers{PARSE_MIGRATION, MIGRATE}));
    EXPECT_EQ(settled(volume).stripSize, StripSize32kB);
}

} // namespace
