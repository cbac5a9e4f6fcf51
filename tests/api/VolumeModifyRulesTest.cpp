// The rules of the volume changes, one row each, on a machine built afresh for
// every row: the first rule that fails decides, with its status, code and
// texts, and nothing is written to the driver then.
#include "VolumeModifyTestMachine.h"

#include <functional>

namespace {

namespace Words = Sim::RaidGroups;
using Server = Sim::Presets::ModificationServer;

class ModifyRuleTest;

struct Row {
    const char* name;
    std::function<void(Server&)> prepare;
    std::function<_KRA_Error(ModifyRuleTest&)> call;
    std::uint32_t status;
    DWORD code;
    const char* message;        // exact; empty for none
    const char* debug;          // a line the debug information holds; null for none asked
    bool reachesDriver = false; // the change fails after something was written
};

class ModifyRuleTest : public VolumeModifyTestBase, public testing::WithParamInterface<Row> {
public:
    void SetUp() override {
        VolumeModifyTestBase::SetUp();
        server_ = Sim::Presets::BuildModificationServer(machine_);
    }

    DWORD sataVolume() const { return volumeNamed(Sim::Presets::MODIFY_SATA_VOLUME); }
    DWORD nvmeVolume() const { return volumeNamed(Sim::Presets::MODIFY_NVME_VOLUME); }
    DWORD sataFree(unsigned n) const { return diskOfPort(server_.sata, 3 + n); }
    DWORD sataMember() const { return diskOfPort(server_.sata, 0); }
    DWORD nvmeFree(unsigned n) const { return diskOf(server_.nvme, 4 + n); }

    _KRA_Error migrate(DWORD volume, std::uint32_t level, std::uint32_t strip, std::vector<DWORD> disks) {
        return modifyLevel(volume, level, strip, disks);
    }
    _KRA_Error addDisks(std::vector<DWORD> disks, _ZUL_StripSize strip = StripSizeUnknown) {
        disks_ = std::move(disks);
        return KraAddDisksToArray(arrayOfVolume(Sim::Presets::MODIFY_SATA_VOLUME), disks_.data(),
                                  static_cast<DWORD>(disks_.size()), strip);
    }

    void inject(Sim::Fault fault) { machine_.InjectFault(std::move(fault)); }

    Server server_;
    std::vector<DWORD> disks_;
};

constexpr DWORD STRIP_64 = StripSize64kB;
constexpr DWORD CODE_38 = 0xA0010026;

void noChange(Server&) {}

const Row rows[] = {
    {"UnknownVolume", noChange, [](ModifyRuleTest& t) { return t.migrate(0xDEAD, Raid5, STRIP_64, {}); }, 2,
     0xA0000006, "Failed to get controller", nullptr},
    {"Raid10NeedsFourDisks", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid10, STRIP_64, {}); }, 31, 0xA001001F,
     "KraAddDisksToArray: Not enough disks for passed raid level.", nullptr},
    {"DiskListMissing", noChange,
     [](ModifyRuleTest& t) {
         _ZUL_RaidLevelModifyParams params{STRIP_64, Raid5, 0, nullptr, 1};
         return KraRaidLevelModify(t.sataVolume(), &params);
     },
     31, 0xA001001F, "Invalid number of disks", nullptr},
    {"TwoVolumesOnTheArrayKeepTheirLevel",
     [](Server& s) {
         Sim::RaidVolumeSpec second;
         second.name = "SataSecond";
         second.raidLevel = 5;
         second.sizeMB = 100000;
         s.sata.raidConfig->AddVolume(second);
     },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid0, STRIP_64, {}); }, 16, CODE_38,
     "Migration not supported", nullptr},
    {"UnknownDisk", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {0xDEAD}); }, 2, 0xA0000006,
     "Failed to get disk", "Disk not found in internalKraVolumeModify"},
    {"DiskOfAnotherController", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.nvmeFree(0)}); }, 16,
     CODE_38, "Disks on different controllers", nullptr},
    {"MemberCannotBeAdded", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataMember()}); }, 18,
     0xA0010012, "Disk cannot be used!", nullptr},
    {"SpareCannotBeAdded",
     [](Server& s) {
         s.sata.raidConfig->DiskWords(Sim::MachineBuilder::RaidOrdinalOfPort(s.sata, 3))[Words::Disk::USAGE] =
             Sim::RaidDiskUsage::SPARE;
     },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0)}); }, 18,
     0xA0010012, "Disk cannot be used!", nullptr},
    {"SmallerDisk", [](Server& s) { s.sata.model->ports[3].disk = QuarnSsd("QS2400C0004", 937703088 - 1); },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0)}); }, 37,
     0xA0010025, "Disk too small!", nullptr},
    {"DualDriveCardBeyondRaid0",
     [](Server& s) {
         Sim::RecordWords& words = s.nvme.raidConfig->DiskWords(4);
         PutRecordText(words, Words::Disk::SERIAL, 20, "QD2000X0001-A");
         PutRecordText(words, Words::Disk::MODEL, 40, "Quarn NVMe Duo QD2 2TB");
     },
     [](ModifyRuleTest& t) { return t.migrate(t.nvmeVolume(), Raid5, STRIP_64, {t.nvmeFree(0)}); }, 7,
     0xA0010007,
     "Cannot modify a volume. The selected drive(s) consists of two SSD drives behind a switch on a single "
     "card. "
     "Cannot be used in RAID 1, RAID 5 and RAID 10.",
     nullptr},
    {"OtherLogicalSectorSize",
     [](Server& s) { s.nvme.raidConfig->DiskWords(4)[Words::Disk::BLOCK_SIZE] = 4096; },
     [](ModifyRuleTest& t) { return t.migrate(t.nvmeVolume(), Raid5, STRIP_64, {t.nvmeFree(0)}); }, 34,
     0xA0010022, "Cannot modify a volume. Selected drives have different logical sector size.", nullptr},
    {"OtherDiskType",
     [](Server& s) {
         Sim::RecordWords& words = s.nvme.raidConfig->DiskWords(4);
         words[Words::Disk::FIRMWARE] = 0;
         words[Words::Disk::FIRMWARE + 1] = 0;
     },
     [](ModifyRuleTest& t) { return t.migrate(t.nvmeVolume(), Raid5, STRIP_64, {t.nvmeFree(0)}); }, 18,
     0xA0010012, "Cannot modify a volume. Selected drives are connected to different controllers.", nullptr},
    {"LevelNotSupported",
     [](Server& s) {
         s.sata.model->driverVersion.raidLevels = 0x0007;
         s.sata.model->optionRomVersion->raidLevels = 0x0007;
     },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0)}); }, 27,
     0xA001001B, "Cannot modify a volume. Selected RAID level is not supported.", nullptr},
    {"MoreDisksThanTheControllerTakes",
     [](Server& s) {
         s.sata.model->driverVersion.totalDisks = 1;
         s.sata.model->optionRomVersion->totalDisks = 1;
     },
     [](ModifyRuleTest& t) {
         return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0), t.sataFree(1)});
     },
     21, 0xA0010015, "Total supported raid disks for the controller exceeds limits", nullptr},
    {"TooManyMembersForTheLevel", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid1, STRIP_64, {}); }, 31, 0xA001001F,
     "Invalid number of disks", nullptr},
    {"StripSizeNotSupported", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, StripSize256kB, {}); }, 4, 0xA0010004,
     "Invalid strip size", nullptr},
    {"NoMigrationToThatLevelWithDisks", noChange,
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid0, STRIP_64, {t.sataFree(0)}); }, 14,
     0xA001000E, "", "migration not allowed"},
    {"ControllerWithoutTwoTerabyteVolumes",
     [](Server& s) {
         s.sata.model->driverVersion.features1 &= ~(1u << 29);
         s.sata.model->optionRomVersion->features1 &= ~(1u << 29);
     },
     [](ModifyRuleTest& t) {
         return t.addDisks({t.sataFree(0), t.sataFree(1), t.sataFree(2)});
     },
     21, 0xA0010015, "Controller does not support >= 2TB volume!", nullptr},
    {"SystemVolumeOfTwoTerabytesWithoutGpt", noChange,
     [](ModifyRuleTest& t) {
         return t.addDisks({t.sataFree(0), t.sataFree(1), t.sataFree(2)});
     },
     21, 0xA0010015, "Cannot Create >= 2TB system volume!", nullptr},
    {"VolumeNotNormal", [](Server& s) { s.sata.raidConfig->VolumeWords(0)[Words::Volume::STATE] = 2; },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, StripSize32kB, {}); }, 18, 0xA0010012,
     "", nullptr},
    {"ClaimFails", [](Server& s) { s.sata.raidConfig->ScriptErrorNum(36); },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0)}); }, 16,
     0xA0060024, "TriggerTransaction operation failed for Trigger: DiskActions",
     "Unable to claim disk in internalKraVolumeModify", true},
    {"WriteCacheStepFailsOnAProtectedVolume",
     [](Server& s) {
         s.sata.raidConfig->DeviceConfigWords(0)[Words::DeviceConfig::RWH_MODE] = 3;
         s.sata.raidConfig->ScriptErrorNum(0);
         s.sata.raidConfig->ScriptErrorNum(29);
     },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0)}); }, 25,
     0xA0010019, "", "Unable to disable cache on disk", true},
    {"SetUpFails", [](Server&) {},
     [](ModifyRuleTest& t) {
         t.inject(Sim::Faults::RaidStatusWord("raid.set.group4", 7, 1));
         return t.migrate(t.sataVolume(), Raid5, StripSize32kB, {});
     },
     16, 0, nullptr, "Unable to set up create/modify params in internalKraVolumeModify", true},
    {"SecondSetUpFails", [](Server&) {},
     [](ModifyRuleTest& t) {
         t.inject(Sim::Faults::RaidStatusWord("raid.set.group4", 7, 2));
         return t.migrate(t.sataVolume(), Raid5, StripSize32kB, {});
     },
     16, 0, nullptr, "Unable to set up create/modify params (2) in internalKraVolumeModify", true},
    {"DriverRefusesTheParse", [](Server& s) { s.sata.raidConfig->ScriptErrorNum(13); },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, StripSize32kB, {}); }, 16, 0xA006000D,
     "TriggerTransaction operation failed for Trigger: ParseMigration",
     "Trigger TriggerParseMigration failed in internalKraVolumeModify", true},
    {"DriverRefusesTheExpansion",
     [](Server& s) {
         s.sata.raidConfig->ScriptErrorNum(0); // the claim
         s.sata.raidConfig->ScriptErrorNum(0); // the parse
         s.sata.raidConfig->ScriptErrorNum(13);
     },
     [](ModifyRuleTest& t) { return t.migrate(t.sataVolume(), Raid5, STRIP_64, {t.sataFree(0)}); }, 16,
     0xA006000D, "TriggerTransaction operation failed for Trigger: ExpandArray",
     "Trigger TriggerExpandArray failed in internalKraVolumeModify", true},
};

TEST_P(ModifyRuleTest, FirstFailingRuleDecides) {
    const Row& row = GetParam();
    row.prepare(server_);
    look();
    Sim::RaidConfigStore& sata = *server_.sata.raidConfig;
    std::vector<Sim::RecordWords> volumes;
    for (unsigned v = 0; v < sata.VolumeCount(); ++v) {
        volumes.push_back(sata.VolumeWords(v));
    }
    std::size_t triggersBefore = sata.Triggers().size() + server_.nvme.raidConfig->Triggers().size();
    KraResult result = Take(row.call(*this));
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.errorType, 4u);
    if (row.code != 0) {
        EXPECT_EQ(result.errorCode, row.code) << std::hex << result.errorCode;
    }
    if (row.message != nullptr) {
        EXPECT_EQ(result.message, row.message);
    }
    if (row.debug != nullptr) {
        EXPECT_NE(result.debug.find(row.debug), std::string::npos) << result.debug;
    }
    // A refused change leaves the volumes as they were.
    for (unsigned v = 0; v < volumes.size(); ++v) {
        EXPECT_EQ(sata.VolumeWords(v), volumes[v]);
    }
    std::size_t triggersAfter = sata.Triggers().size() + server_.nvme.raidConfig->Triggers().size();
    if (!row.reachesDriver) {
        EXPECT_EQ(triggersAfter, triggersBefore); // refused before anything was written
    }
    expectNoViolations();
}

INSTANTIATE_TEST_SUITE_P(EveryRule, ModifyRuleTest, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
