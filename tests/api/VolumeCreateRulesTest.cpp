// Every validation rule of a volume create as one row: the machine it needs,
// the parameters, and the status, message and debug text of the first rule
// that fails. A refused create writes nothing and fires no trigger.
#include "VolumeCreateTestMachine.h"

#include <cctype>
#include <functional>

namespace {

constexpr std::uint64_t TWO_TB_SECTORS = 1ull << 32; // 2^41 bytes of 512-byte sectors
constexpr unsigned SATA_PORTS[] = {0, 1, 2, 3, 5};   // the ports of FREE_DISKS

// What a row asks of the create, by index into FREE_DISKS (-1: a handle no disk has).
struct CreateRequest {
    std::vector<int> disks;
    int source = -2; // -2: none
    int journalingDrive = -2;
    std::uint32_t level = Raid1;
    std::uint32_t strip = StripSize64kB;
    std::uint32_t policy = RwhPolicyOff;
    std::uint64_t size = 0;
    const char* name = "NewVolume";
};

struct RuleCase {
    const char* rule;
    std::function<void(Sim::SimController&)> model; // before the machine is built
    std::function<void(Sim::RaidConfigStore&, const Sim::BuiltController&)> store;
    CreateRequest request;
    std::uint32_t status;
    std::uint32_t code;
    const char* message;
    const char* debug; // null: none expected
};

std::ostream& operator<<(std::ostream& out, const RuleCase& c) {
    return out << c.rule;
}

unsigned ordinalOfFree(const Sim::BuiltController& built, int disk) {
    return Sim::MachineBuilder::RaidOrdinalOfPort(built, SATA_PORTS[disk]);
}

// A volume of the store on two free disks, built before the session.
void addVolumeOn(Sim::RaidConfigStore& store, const Sim::BuiltController& built, std::vector<int> disks,
                 const char* name) {
    Sim::RaidArraySpec array;
    for (int disk : disks) {
        array.members.push_back(ordinalOfFree(built, disk));
    }
    Sim::RaidVolumeSpec volume;
    volume.array = store.AddArray(array);
    volume.name = name;
    volume.raidLevel = 1;
    volume.numDomains = 2;
    store.AddVolume(volume);
}

void withHugeDiskAndNoTwoTbSupport(Sim::SimController& model) {
    model.driverVersion.features1 &= ~(1u << 26);
    Sim::IdentifySpec wanted;
    wanted.serialNumber = "QH1000B0013";
    wanted.firmware = "QF1.04";
    wanted.model = "Quarn HDD QH2000 2TB";
    wanted.sectors = TWO_TB_SECTORS;
    model.ports[3].disk = Sim::SataDisk::FromSpec(wanted);
    model.ports[3].disk->raidRecord = true;
}

void withRecoveryLevel(Sim::SimController& model) {
    model.driverVersion.raidLevels |= 0x20;
    model.optionRomVersion->raidLevels |= 0x20;
}

const RuleCase RULES[] = {
    {"1 no disk", {}, {}, {{}}, 31, 0xA001001F, "Disks not set properly", nullptr},
    {"2 first disk unknown",
     {},
     {},
     {{-1, 1}},
     2,
     0xA0000006,
     "Failed to get disk",
     "Controler not found in internalKraVolumeCreate"},
    {"4 controller in AHCI mode",
     [](Sim::SimController& model) { model.SetPciIdentity(0x1F5A, 0x5A22, 0x1F5A, 0x0001, 0x03, 0x010601); },
     {},
     {{0, 1}},
     42,
     0xA001002A,
     "Cannot create a volume. Controller is set to AHCI mode",
     nullptr},
    {"6 a disk twice",
     {},
     {},
     {{0, 0}},
     2,
     0xA0010002,
     "Disks not set properly",
     "Disks are not uniqueinternalKraVolumeCreate"},
    {"6 the journaling drive among the disks",
     {},
     {},
     {{0, 1, 2}, -2, 2, Raid5, StripSize64kB, RwhPolicyJournalingDrive},
     2,
     0xA0010002,
     "Disks not set properly",
     "Disks are not uniqueinternalKraVolumeCreate"},
    {"7 second disk unknown",
     {},
     {},
     {{0, -1}},
     2,
     0xA0000006,
     "Failed to get disk",
     "Disk not found in internalKraVolumeCreate"},
    {"8 a disk of 2 TB without support",
     withHugeDiskAndNoTwoTbSupport,
     {},
     {{0, 3}},
     6,
     0xA0010006,
     "Disk Size is >= 2TB when Controller does not support it!",
     nullptr},
    {"8 a locked disk",
     {},
     {},
     {{0, 5}},
     18,
     0xA0010012,
     "Invalid disk state. Disk cannot be used!",
     nullptr},
    {"10 volumes of the controller at its limit",
     [](Sim::SimController& model) { model.driverVersion.volumesPerController = 1; },
     [](Sim::RaidConfigStore& store, const Sim::BuiltController& built) {
         addVolumeOn(store, built, {2, 3}, "Existing");
     },
     {{0, 1}},
     21,
     0xA0010015,
     "Number of Volumes exceeds limits on the Controller",
     nullptr},
    {"11 more disks than the controller supports",
     [](Sim::SimController& model) { model.driverVersion.totalDisks = 2; },
     {},
     {{0, 1, 2}, -2, -2, Raid5},
     21,
     0xA0010015,
     "Total number of support disks exceeds limits",
     nullptr},
    {"12 level not supported",
     {},
     {},
     {{0, 1}, -2, -2, RaidMebo},
     27,
     0xA001001B,
     "RAID level not supported",
     nullptr},
    {"12 strip size not supported",
     {},
     {},
     {{0, 1}, -2, -2, Raid0, StripSize256kB},
     4,
     0xA0010004,
     "Invalid strip size",
     nullptr},
    {"12 too few disks", {}, {}, {{0, 1}, -2, -2, Raid5}, 31, 0xA001001F, "Invalid number of disks", nullptr},
    {"12 too many disks",
     {},
     {},
     {{0, 1, 2}, -2, -2, Raid1},
     31,
     0xA001001F,
     "Invalid number of disks",
     nullptr},
    {"13 sector sizes differ",
     {},
     [](Sim::RaidConfigStore& store, const Sim::BuiltController& built) {
         store.DiskWords(ordinalOfFree(built, 1))[Sim::RaidGroups::Disk::BLOCK_SIZE] = 4096;
     },
     {{0, 1}},
     34,
     0xA0010022,
     "Cannot create a volume. Selected drives have different logical sector size.",
     nullptr},
    {"14 source larger than a member",
     {},
     {},
     {{0, 2}, 2},
     6,
     0xA0010006,
     "One or more disks are smaller than the source disk!",
     nullptr},
    {"14 RAID 10 keeping data with 128 kB strips",
     {},
     {},
     {{0, 1, 2, 3}, 0, -2, Raid10, StripSize128kB},
     4,
     0xA0010004,
     "Cannot create RAID10 with keep data when stripeSize is set to 128kB",
     nullptr},
    {"15 a duplicate name of 16 characters",
     {},
     [](Sim::RaidConfigStore& store, const Sim::BuiltController& built) {
         addVolumeOn(store, built, {2, 3}, "ABCDEFGHIJKLMNOP");
     },
     {{0, 1}, -2, -2, Raid1, StripSize64kB, RwhPolicyOff, 0, "ABCDEFGHIJKLMNOP"},
     5,
     0xA0010005,
     "Duplicate Volume Name",
     nullptr},
    {"16 the recovery level",
     withRecoveryLevel,
     {},
     {{0, 1}, -2, -2, RaidMebo},
     3,
     0xA0010003,
     "Invalid Masterdisk Handle",
     nullptr},
    {"17 journaling policy without a drive",
     {},
     {},
     {{0, 1, 2}, -2, -2, Raid5, StripSize64kB, 2},
     14,
     0xA001000E,
     "RWH policy is set to 'Journaling drive', but drive parameter is not correct.",
     nullptr},
    {"17 journaling drive of another sector size",
     {},
     [](Sim::RaidConfigStore& store, const Sim::BuiltController& built) {
         store.DiskWords(ordinalOfFree(built, 3))[Sim::RaidGroups::Disk::BLOCK_SIZE] = 4096;
     },
     {{0, 1, 2}, -2, 3, Raid5, StripSize64kB, 2},
     34,
     0xA0010022,
     "Cannot create a volume. Selected drives have different logical sector size.",
     nullptr},
};

class VolumeCreateRuleTest : public VolumeCreateTest, public testing::WithParamInterface<RuleCase> {
protected:
    void SetUp() override {
        VolumeCreateTest::SetUp();
        const RuleCase& c = GetParam();
        sata_ = buildSataWithSixDisks(c.model);
        if (c.store) {
            c.store(*sata_.raidConfig, sata_);
        }
    }
    DWORD handleOf(int disk) {
        if (disk == -1) {
            return 0x7777;
        }
        return disk == 5 ? diskHandle(LOCKED_DISK) : diskHandle(FREE_DISKS[disk]);
    }

    Sim::BuiltController sata_;
};

TEST_P(VolumeCreateRuleTest, FirstFailingRuleDecides) {
    const RuleCase& c = GetParam();
    std::vector<std::uint32_t> disks;
    for (int disk : c.request.disks) {
        disks.push_back(handleOf(disk));
    }
    _ZUL_CreateFromDisksParams params = fromDisks(disks, c.request.name, c.request.level, c.request.strip);
    params.source = c.request.source == -2 ? 0 : handleOf(c.request.source);
    params.journalingDrive = c.request.journalingDrive == -2 ? 0 : handleOf(c.request.journalingDrive);
    params.raidWriteHole = c.request.policy;
    params.volumeSizeBytes = c.request.size;
    TestSupport::RequestLog log(machine_);
    log.Restart();

    Created created = create(params);
    EXPECT_EQ(created.result.status, c.status);
    EXPECT_EQ(created.result.errorType, 4u);
    EXPECT_EQ(created.result.errorCode, c.code) << std::hex << created.result.errorCode;
    EXPECT_EQ(created.result.message, c.message);
    EXPECT_EQ(created.result.debug, c.debug != nullptr ? c.debug : "");
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    // Nothing was written.
    for (const std::string& kind : log.Kinds()) {
        EXPECT_EQ(kind.rfind("raid.set.", 0), std::string::npos) << kind;
    }
    EXPECT_TRUE(sata_.raidConfig->Triggers().empty());
    expectNoViolations();
}

INSTANTIATE_TEST_SUITE_P(EveryRule, VolumeCreateRuleTest, testing::ValuesIn(RULES),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                             std::string name;
                             for (const char* c = info.param.rule; *c != '\0'; ++c) {
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                             }
                             return name;
                         });

} // namespace

namespace {

// Four disks of 2^39 bytes: a RAID 0 of them would be 2^41 bytes.
void withFourDisksOfHalfATerabyte(Sim::SimController& model) {
    for (std::size_t port : {0u, 1u, 2u, 3u}) {
        Sim::IdentifySpec wanted;
        wanted.serialNumber = VolumeCreateTest::FREE_DISKS[port];
        wanted.firmware = "QF1.04";
        wanted.model = "Quarn HDD QH0512";
        wanted.sectors = 1ull << 30;
        model.ports[port].disk = Sim::SataDisk::FromSpec(wanted);
        model.ports[port].disk->raidRecord = true;
    }
}

class VolumeCreateSourceTableTest : public VolumeCreateTest {
protected:
    // The source disk (port 0) with a partition table of the type (1 GPT, 2 MBR).
    KraResult createKeepingData(std::uint32_t tableType) {
        Sim::BuiltController sata = buildSataWithSixDisks(withFourDisksOfHalfATerabyte);
        sata.raidConfig->DiskWords(Sim::MachineBuilder::RaidOrdinalOfPort(sata, 0))[56] =
            tableType << 16 | 1u << 8;
        std::vector<std::uint32_t> disks =
            diskHandles({FREE_DISKS[0], FREE_DISKS[1], FREE_DISKS[2], FREE_DISKS[3]});
        _ZUL_CreateFromDisksParams params = fromDisks(disks, "Stripe", Raid0);
        params.source = disks[0];
        triggers_ = [sata] { return sata.raidConfig->Triggers(); };
        return create(params).result;
    }
    std::function<std::vector<std::uint32_t>()> triggers_;
};

TEST_F(VolumeCreateSourceTableTest, MbrSourceRefusesAVolumeOfTwoTerabytes) {
    KraResult result = createKeepingData(2);
    EXPECT_EQ(result.status, 39u);
    EXPECT_EQ(result.errorCode, 0xA0010027u);
    EXPECT_EQ(result.message, "Cannot create >=2TB volumes from a disk with MBR parition");
    EXPECT_TRUE(triggers_().empty());
}

TEST_F(VolumeCreateSourceTableTest, GptSourcePassesThatRule) {
    KraResult result = createKeepingData(1);
    EXPECT_TRUE(result.Succeeded()) << result.message << " / " << result.debug;
    std::optional<_KRA_VolumeInfo> volume = volumeNamed("Stripe");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->totalSize, 1ull << 41);
    EXPECT_EQ(triggers_().back(), Sim::RaidTrigger::CREATE_VOLUME_FROM_DISK);
}

// Rules that need a second controller: the server's SATA, NVMe and spanning ones.
class VolumeCreateServerRulesTest : public VolumeCreateTest {
protected:
    void SetUp() override {
        VolumeCreateTest::SetUp();
        Sim::Presets::BuildMixedServer(machine_);
    }
};

TEST_F(VolumeCreateServerRulesTest, NvmeControllerTakesNoWriteHolePolicy) {
    std::vector<std::uint32_t> disks = diskHandles({"QN1000M0201", "QN1000M0202"});
    _ZUL_CreateFromDisksParams params = fromDisks(disks, "Nvme", Raid1);
    params.raidWriteHole = RwhPolicyDistributed;
    Created created = create(params);
    EXPECT_EQ(created.result.status, 2u);
    EXPECT_EQ(created.result.message, "Cannot set RAID Write hole policy for NVMe Controller.");
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
}

TEST_F(VolumeCreateServerRulesTest, DisksOnDifferentControllers) {
    std::vector<std::uint32_t> disks = diskHandles({"QH1000B0004", "QN1000M0201"});
    Created created = create(fromDisks(disks, "Across", Raid1));
    // A status without a code of its own: the code keeps 38, the record shows 16.
    EXPECT_EQ(created.result.status, 16u);
    EXPECT_EQ(created.result.errorCode, 0xA0010026u);
    EXPECT_EQ(created.result.message, "disks on different controllers");
    expectNoViolations();
}

} // namespace
