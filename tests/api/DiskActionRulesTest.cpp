// The rules of every disk action on the mixed server, in their order: the first
// rule that fails decides (its status, code and texts) and nothing reaches the
// driver; a driver refusal or a failing step is the action's failure with the
// step's debug texts. After every case the controllers' device events are free.
#include "DiskActionTestMachine.h"

#include <functional>
#include <memory>

namespace {

using Server = Sim::Presets::MixedServer;
using Setup = std::function<void(Server&)>;
using Action = std::function<_KRA_Error(DWORD disk)>;

constexpr char UNKNOWN[] = "";
const Setup NOTHING = [](Server&) {};

struct RuleCase {
    const char* name;
    Action action;
    const char* disk; // UNKNOWN: a handle no disk has
    Setup setup;
    std::uint32_t status;
    std::uint32_t code;
    const char* message;
    const char* debug;
    // The driver was asked for nothing.
    bool nothingSent = true;
};

Action spare = [](DWORD disk) { return KraDiskMarkAsSpare(disk, 0); };
Action journaling = [](DWORD disk) { return KraDiskMarkAsJournaling(disk, 0); };

void setMirrorMembersFailed(Server& server) {
    store(server).SetFailed(MEMBER_ORDINAL, true);
}

// A controller whose option ROM supports only these RAID level bits.
Setup levels(std::uint16_t bits) {
    return [bits](Server& server) { server.sata.model->optionRomVersion->raidLevels = bits; };
}

// The free disk of port 5 with another identity.
Setup freeDiskAs(const char* serial, std::uint64_t sectors, bool withoutTwoTbSupport = false) {
    return [=](Server& server) {
        Sim::IdentifySpec wanted;
        wanted.serialNumber = serial;
        wanted.firmware = "QF1.04";
        wanted.model = "Quarn HDD QH3000";
        wanted.sectors = sectors;
        server.sata.model->ports[5].disk = Sim::SataDisk::FromSpec(wanted);
        if (withoutTwoTbSupport) {
            server.sata.model->optionRomVersion->features1 &= ~(1u << 26);
        }
    };
}

Setup usage(unsigned ordinal, std::uint32_t code) {
    return [=](Server& server) { store(server).DiskWords(ordinal)[Sim::RaidGroups::Disk::USAGE] = code; };
}

// A driver whose next triggers end with these configuration statuses.
Setup triggersEndWith(std::vector<std::uint32_t> statuses) {
    return [=](Server& server) {
        for (std::uint32_t status : statuses) {
            store(server).ScriptErrorNum(status);
        }
    };
}

Setup both(Setup first, Setup second) {
    return [=](Server& server) {
        first(server);
        second(server);
    };
}

// 2^41 bytes in 512-byte sectors.
constexpr std::uint64_t TWO_TB_SECTORS = 0x100000000ULL;
// The first drive of a dual-drive card: its model names the card, its serial
// number (all 20 characters) ends in "-A".
constexpr char PAIRED_SERIAL[] = "QD2000000000000001-A";
constexpr char PAIRED_MODEL[] = "Quarn NVMe Duo QD2";

void putRecordText(Sim::RecordWords& words, unsigned first, std::size_t width, const std::string& text) {
    for (std::size_t i = 0; i < width; ++i) {
        std::uint32_t& word = words.at(first + i / 4);
        unsigned shift = static_cast<unsigned>(i % 4) * 8;
        std::uint32_t byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        word = (word & ~(0xFFu << shift)) | (byte << shift);
    }
}

// The NVMe controller's first free disk (RAID ordinal 2) as that drive.
Setup pairedNvmeDisk(std::uint32_t usageCode = Sim::RaidDiskUsage::PASS_THROUGH) {
    return [=](Server& server) {
        Sim::RecordWords& words = server.nvme.raidConfig->DiskWords(2);
        putRecordText(words, Sim::RaidGroups::Disk::SERIAL, 20, PAIRED_SERIAL);
        putRecordText(words, Sim::RaidGroups::Disk::MODEL, 40, PAIRED_MODEL);
        words[Sim::RaidGroups::Disk::USAGE] = usageCode;
    };
}

constexpr std::uint32_t STATE_CODE = 0xA0010012, NOT_SUPPORTED_CODE = 0xA001000E;
constexpr char TRIGGER_FAILED[] = "TriggerTransaction operation failed for Trigger: DiskActions";

std::vector<RuleCase> ruleCases() {
    return {
        // Every action: the disk is looked up first.
        {"unknown disk", spare, UNKNOWN, NOTHING, 2, 0xA0000006, "Failed to get disk", ""},
        {"unknown disk, clear", KraDiskClearMetadata, UNKNOWN, NOTHING, 2, 0xA0000006, "Failed to get disk",
         ""},

        {"clear: system disk", KraDiskClearMetadata, SPARE_DISK,
         [](Server& server) { store(server).SetSystemDisk(SPARE_ORDINAL, true); }, 18, STATE_CODE, "", ""},
        {"clear: array member", KraDiskClearMetadata, MEMBER_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"clear: pass-through", KraDiskClearMetadata, FREE_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"clear: a volume's journaling drive", KraDiskClearMetadata, FREE_DISK,
         both(usage(FREE_ORDINAL, Sim::RaidDiskUsage::JOURNALING),
              [](Server& server) { store(server).SetJournalingDrive(0, FREE_ORDINAL); }),
         36, 0xA0010024, "Cannot delete metadata from Journaling Drive if it belongs to volume.", ""},
        {"clear: online step of a manually offline disk fails", KraDiskClearMetadata, SPARE_DISK,
         both([](Server& server) { store(server).SetManualOffline(SPARE_ORDINAL, true); },
              triggersEndWith({29})),
         16, 0xA006001D, TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to mark disk as online\nUnable to bring manual offline disk "
         "to online",
         false},
        {"clear: erase fails", KraDiskClearMetadata, SPARE_DISK, triggersEndWith({5}), 16, 0xA0060005,
         TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to Erase the config\nUnable to Mark Disk as Passthru", false},

        {"spare: no redundant level", spare, FREE_DISK, levels(0x01), 14, NOT_SUPPORTED_CODE,
         "Mark disk as Spare is not supported.", ""},
        {"spare: the level rule before the state rule", spare, LOCKED_DISK, levels(0x01), 14,
         NOT_SUPPORTED_CODE, "Mark disk as Spare is not supported.", ""},
        {"spare: 2^41 bytes without preboot support", spare, FREE_DISK,
         freeDiskAs(FREE_DISK, TWO_TB_SECTORS, true), 14, NOT_SUPPORTED_CODE,
         "Disk of size greater than or equal to 2TB is not supported", ""},
        {"spare: two SSDs behind a switch", spare, PAIRED_SERIAL, pairedNvmeDisk(), 14, NOT_SUPPORTED_CODE,
         "The selected drive consists of two SSD drives behind a switch on a single card. Cannot be marked "
         "as spare.",
         ""},
        {"spare: system disk", spare, FREE_DISK,
         [](Server& server) { store(server).SetSystemDisk(FREE_ORDINAL, true); }, 18, STATE_CODE, "", ""},
        {"spare: locked", spare, LOCKED_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"spare: a spare already", spare, SPARE_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"spare: array member", spare, MEMBER_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"spare: the claim fails", spare, FREE_DISK, triggersEndWith({5}), 16, 0xA0060005, TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to Claim device for Marking disk as Spare\nUnable to Mark "
         "Disk as Spare",
         false},
        {"spare: the spare step fails", spare, FREE_DISK, triggersEndWith({0, 5}), 16, 0xA0060005,
         TRIGGER_FAILED, "Unable to verify the trigger!\nUnable to Mark Disk as Spare", false},

        {"journaling: no RAID 5", journaling, FREE_DISK, levels(0x07), 14, NOT_SUPPORTED_CODE,
         "Mark disk as Journaling Drive is not supported for different RAID than RAID 5.", ""},
        {"journaling: locked", journaling, LOCKED_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"journaling: the claim fails", journaling, FREE_DISK, triggersEndWith({5}), 16, 0xA0060005,
         TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to Claim device for Marking disk as Journaling\nUnable to "
         "Mark Disk "
         "as Journaling",
         false},

        {"unmark spare: no redundant level", KraDiskUnmarkAsSpare, SPARE_DISK, levels(0x01), 14,
         NOT_SUPPORTED_CODE, "Unmark disk as Spare is not supported.", ""},
        {"unmark spare: not a spare", KraDiskUnmarkAsSpare, FREE_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"unmark spare: two SSDs behind a switch", KraDiskUnmarkAsSpare, PAIRED_SERIAL,
         pairedNvmeDisk(Sim::RaidDiskUsage::SPARE), 18, STATE_CODE,
         "The selected drive consists of two SSD drives behind a switch on a single card. Cannot be unmarked "
         "as "
         "spare.",
         ""},
        {"unmark spare: erase fails", KraDiskUnmarkAsSpare, SPARE_DISK, triggersEndWith({5}), 16, 0xA0060005,
         TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to Erase the config for UnMarking disk from Spare\nUnable to "
         "Mark "
         "Disk as Passthru",
         false},

        {"unmark journaling: not the journaling drive", KraDiskUnmarkAsJournaling, SPARE_DISK, NOTHING, 18,
         STATE_CODE, "", ""},
        {"unmark journaling: pass-through fails", KraDiskUnmarkAsJournaling, FREE_DISK,
         both(usage(FREE_ORDINAL, Sim::RaidDiskUsage::JOURNALING), triggersEndWith({0, 5})), 16, 0xA0060005,
         TRIGGER_FAILED, "Unable to verify the trigger!\nUnable to Mark Disk as Passthru", false},

        {"normal: healthy", KraDiskMarkAsNormal, FREE_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"normal: during a rebuild of its volume", KraDiskMarkAsNormal, MEMBER_DISK,
         both(setMirrorMembersFailed,
              [](Server& server) { store(server).VolumeWords(0)[Sim::RaidGroups::Volume::STATE] = 6; }),
         30, 0xA001001E, "Cannot mark disk as normal during rebuilding volume.", ""},
        {"normal: the step fails", KraDiskMarkAsNormal, MEMBER_DISK,
         both(setMirrorMembersFailed, triggersEndWith({5})), 16, 0xA0060005, TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to mark disk as normal/ healthy", false},

        {"reset SMART: no event", KraDiskResetSmartEvent, FREE_DISK, NOTHING, 18, STATE_CODE, "", ""},

        // The functions nothing in the library calls.
        {"failed: failed already", KraDiskMarkAsFailed, MEMBER_DISK, setMirrorMembersFailed, 18, STATE_CODE,
         "", ""},
        {"claim: a spare", KraDiskClaim, SPARE_DISK, NOTHING, 18, STATE_CODE, "", ""},
        {"set SMART: set already", KraDiskSetSmartEvent, FREE_DISK,
         [](Server& server) { store(server).SetSmartEvent(FREE_ORDINAL, true); }, 18, STATE_CODE, "", ""},
        {"offline: offline already", KraDiskMarkAsOffline, FREE_DISK,
         [](Server& server) { store(server).SetManualOffline(FREE_ORDINAL, true); }, 18, STATE_CODE, "", ""},
        {"online: online", KraDiskMarkAsOnline, FREE_DISK, NOTHING, 18, STATE_CODE, "", ""},
        // Unknown has no rule of its own; the driver refuses to claim a locked disk.
        {"unknown: the driver refuses the claim", KraDiskMarkAsUnknown, LOCKED_DISK, NOTHING, 16, 0xA0060024,
         TRIGGER_FAILED,
         "Unable to verify the trigger!\nUnable to Claim device for Marking disk as Unknown\nUnable to mark "
         "disk as "
         "unknown",
         false},
        {"system: no partition", [](DWORD disk) { return KraDiskMarkAsSystem(disk, 1); }, FREE_DISK, NOTHING,
         16, 0xA005000A, "At least one partition is required on disk to be marked as system.", ""},
    };
}

class DiskActionRulesTest : public DiskActionTest {};

TEST_F(DiskActionRulesTest, TheFirstFailingRuleDecides) {
    for (const RuleCase& rule : ruleCases()) {
        SCOPED_TRACE(rule.name);
        Server server = startServer();
        rule.setup(server);
        DWORD disk = std::string(rule.disk).empty() ? 9999 : diskHandle(rule.disk);
        DiskRole before = std::string(rule.disk).empty() ? DiskRole{} : roleOf(diskInfo(rule.disk));
        std::size_t triggersBefore = store(server).Triggers().size();
        KraResult result = Take(rule.action(disk));
        EXPECT_EQ(result.status, rule.status);
        EXPECT_EQ(result.errorType, 4u);
        EXPECT_EQ(result.errorCode, rule.code) << std::hex << result.errorCode;
        EXPECT_EQ(result.message, rule.message);
        EXPECT_EQ(result.debug, rule.debug);
        if (rule.nothingSent) {
            EXPECT_EQ(store(server).Triggers().size(), triggersBefore);
            EXPECT_EQ(caseMachine().CountOf(Sim::RaidConfigKinds::DISK_ACTION), 0u);
            if (!std::string(rule.disk).empty()) {
                EXPECT_EQ(roleOf(diskInfo(rule.disk)), before);
            }
        }
        expectDeviceEventsFree();
        EXPECT_EQ(caseMachine().Violations(), std::vector<std::string>{});
    }
}

// What the failing steps left: nothing is undone.
TEST_F(DiskActionRulesTest, AFailingStepLeavesTheStepsBeforeItDone) {
    Server server = startServer();
    store(server).ScriptErrorNum(0);
    store(server).ScriptErrorNum(5);
    EXPECT_EQ(Take(KraDiskMarkAsSpare(diskHandle(FREE_DISK), 0)).errorCode, 0xA0060005u);
    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageUnknown}));

    // A manually offline disk brought online stays online when the erase fails.
    store(server).SetManualOffline(SPARE_ORDINAL, true);
    store(server).ScriptErrorNum(0);
    store(server).ScriptErrorNum(5);
    EXPECT_EQ(Take(KraDiskClearMetadata(diskHandle(SPARE_DISK))).errorCode, 0xA0060005u);
    EXPECT_EQ(roleOf(diskInfo(SPARE_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageSpare}));

    // When the online step fails, nothing is erased.
    store(server).SetManualOffline(SPARE_ORDINAL, true);
    store(server).ScriptErrorNum(29);
    std::size_t triggers = store(server).Triggers().size();
    KraResult result = Take(KraDiskClearMetadata(diskHandle(SPARE_DISK)));
    EXPECT_TRUE(result.debug.ends_with("Unable to bring manual offline disk to online")) << result.debug;
    EXPECT_EQ(store(server).Triggers().size(), triggers + 1);
    EXPECT_EQ(roleOf(diskInfo(SPARE_DISK)), (DiskRole{KraDiskStateManualOffline, KraDiskUsageSpare}));
}

// The size boundary of mark as spare and its absence for the journaling drive.
TEST_F(DiskActionRulesTest, TheTwoTerabyteBoundary) {
    const struct {
        std::uint64_t sectors;
        bool spareAllowed;
    } cases[] = {{TWO_TB_SECTORS, false}, {TWO_TB_SECTORS - 1, true}, {2 * TWO_TB_SECTORS, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectors);
        Server server = startServer();
        freeDiskAs(FREE_DISK, c.sectors, true)(server);
        ASSERT_EQ(diskInfo(FREE_DISK).totalSize, c.sectors * 512);
        KraResult result = Take(KraDiskMarkAsSpare(diskHandle(FREE_DISK), 0));
        EXPECT_EQ(result.Succeeded(), c.spareAllowed) << result.message;
        if (!c.spareAllowed) {
            EXPECT_EQ(result.message, "Disk of size greater than or equal to 2TB is not supported");
            EXPECT_KRA_OK(KraDiskMarkAsJournaling(diskHandle(FREE_DISK), 0));
            EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageJournaling}));
        }
    }
    // With the controller's support of such disks the size does not matter.
    Server server = startServer();
    freeDiskAs(FREE_DISK, TWO_TB_SECTORS)(server);
    EXPECT_KRA_OK(KraDiskMarkAsSpare(diskHandle(FREE_DISK), 0));
}

// Mark as spare and as journaling drive with an array: status 3, initialised or not.
TEST_F(DiskActionRulesTest, AnArrayHandleIsRefusedBeforeAnythingElse) {
    Server server = startServer();
    DWORD disk = diskHandle(FREE_DISK);
    DWORD array = 1;
    for (bool initialised : {true, false}) {
        SCOPED_TRACE(initialised);
        if (!initialised) {
            EXPECT_KRA_OK(KraFinalize());
        }
        const struct {
            _KRA_Error (*mark)(DWORD, DWORD);
            _KRA_Error (*unmark)(DWORD);
        } actions[] = {{KraDiskMarkAsSpare, KraDiskUnmarkAsSpare},
                       {KraDiskMarkAsJournaling, KraDiskUnmarkAsJournaling}};
        for (const auto& action : actions) {
            KraResult result = Take(action.mark(disk, array));
            EXPECT_EQ(result.status, 3u);
            EXPECT_EQ(result.errorCode, 0xA0010003u);
            EXPECT_EQ(result.message, "");
            EXPECT_EQ(Take(action.mark(disk, 0)).status, initialised ? 0u : 12u);
            if (initialised) {
                EXPECT_KRA_OK(action.unmark(disk));
            }
        }
    }
    EXPECT_EQ(store(server).Triggers().size(), 8u);
}

TEST_F(DiskActionRulesTest, AssigningAStoragePoolSucceedsWithoutEffect) {
    Server server = startServer();
    caseMachine().ClearLog();
    EXPECT_KRA_OK(KraDiskAssignStoragePool(9999, 7));
    EXPECT_KRA_OK(KraDiskAssignStoragePool(diskHandle(FREE_DISK), 0));
    EXPECT_EQ(caseMachine().CountOf(Sim::RaidConfigKinds::DISK_ACTION), 0u);
    EXPECT_GT(caseMachine().CountOf(Sim::RaidConfigKinds::CONFIG_READ), 0u); // one discovery each
    EXPECT_KRA_OK(KraFinalize());
    EXPECT_EQ(Take(KraDiskAssignStoragePool(1, 1)).status, 12u);
}

} // namespace
