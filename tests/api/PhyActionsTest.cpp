// Locating and removing the disk behind a phy (and the port form of locate) on
// the mixed server: the disk action reaches the driver as a transaction, the
// failure texts, and a controller without a device entry.
#include "ControllerActionFixture.h"

#include "api/actions/PhyActions.h"
#include "model/Session.h"

namespace {

using namespace ControllerActionSupport;
using Sim::RaidGroups::Disk::LED_STATE;
using Sim::RaidGroups::Disk::STATE_FLAGS;

class PhyActionsTest : public ControllerActionTest {
public:
    void SetUp() override {
        ControllerActionTest::SetUp();
        buildServer();
    }

    Sim::RecordWords& sataDiskWords(std::size_t port) {
        return server_.sata.raidConfig->DiskWords(Sim::MachineBuilder::RaidOrdinalOfPort(server_.sata, port));
    }
};

TEST_F(PhyActionsTest, LocateSwitchesTheLedOfTheDiskBehindThePhyWhateverTheMode) {
    DWORD disk = endDevice(SATA_DISK).endDeviceHandle;
    DWORD phy = phyOf(disk);
    std::vector<std::string> first;
    for (DWORD mode : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(mode);
        sataDiskWords(0)[LED_STATE] = 0;
        std::vector<std::string> kinds = kindsSentBy([&] {
            KraResult result = Take(KraPhyLocate(phy, mode));
            EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.debug;
        });
        EXPECT_EQ(sataDiskWords(0)[LED_STATE], 1u);
        if (first.empty()) {
            first = kinds;
        }
        EXPECT_EQ(kinds, first);
    }
    // Each locate staged action 8 on the disk and 0 on the other RAID disks, and
    // fired the disk-actions trigger once.
    EXPECT_EQ(server_.sata.raidConfig->Triggers(),
              std::vector<std::uint32_t>(4, Sim::RaidTrigger::DISK_ACTIONS));
    EXPECT_TRUE(server_.nvme.raidConfig->Triggers().empty());
    EXPECT_TRUE(deviceEventsFree());
    expectNoViolations();
}

TEST_F(PhyActionsTest, RemoveBehavesTheSameWhateverTheMode) {
    DWORD phy = phyOf(endDevice(SATA_DISK).endDeviceHandle);
    std::vector<std::string> first;
    for (DWORD mode : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(mode);
        sataDiskWords(0)[STATE_FLAGS] &= ~Sim::RaidDiskState::OFFLINE;
        std::vector<std::string> kinds = kindsSentBy([&] { EXPECT_KRA_OK(KraPhyRemove(phy, mode)); });
        EXPECT_NE(sataDiskWords(0)[STATE_FLAGS] & Sim::RaidDiskState::OFFLINE, 0u);
        if (first.empty()) {
            first = kinds;
        }
        EXPECT_EQ(kinds, first);
    }
}

TEST_F(PhyActionsTest, LocateStagesTheLocateActionOnTheDiskOnlyAndFiresOneTrigger) {
    DWORD phy = phyOf(endDevice(SATA_DISK).endDeviceHandle);
    machine_.ClearLog();
    EXPECT_KRA_OK(KraPhyLocate(phy, 0));
    std::vector<std::uint32_t> staged;
    for (const Sim::LoggedRequest& request : sentOf("raid.set.field209")) {
        staged.push_back(valueWritten(request));
    }
    // One staged value per RAID disk of the SATA controller, in ordinal order.
    std::vector<std::uint32_t> expected(sata().raidConfig->DiskCount(), 0);
    expected.at(Sim::MachineBuilder::RaidOrdinalOfPort(sata(), 0)) = Sim::RaidDiskAction::LOCATE;
    EXPECT_EQ(staged, expected);
    std::vector<std::uint32_t> triggers;
    for (const Sim::LoggedRequest& request : sentOf("raid.set.field74")) {
        triggers.push_back(valueWritten(request));
    }
    EXPECT_EQ(triggers, std::vector<std::uint32_t>{Sim::RaidTrigger::DISK_ACTIONS});
}

TEST_F(PhyActionsTest, RemovePreparesTheDiskForRemovalOnBothKindsOfController) {
    for (const char* serial : {SATA_DISK, NVME_DISK}) {
        SCOPED_TRACE(serial);
        DWORD phy = phyOf(endDevice(serial).endDeviceHandle);
        KraResult result = Take(KraPhyRemove(phy, 3));
        EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message;
    }
    EXPECT_NE(sataDiskWords(0)[STATE_FLAGS] & Sim::RaidDiskState::OFFLINE, 0u);
    EXPECT_NE(server_.nvme.raidConfig->DiskWords(0)[STATE_FLAGS] & Sim::RaidDiskState::OFFLINE, 0u);
    EXPECT_EQ(server_.nvme.raidConfig->DiskWords(1)[STATE_FLAGS] & Sim::RaidDiskState::OFFLINE, 0u);
    EXPECT_TRUE(deviceEventsFree());
    expectNoViolations();
}

TEST_F(PhyActionsTest, PortLocateSwitchesTheLedOfTheDiskOnThePort) {
    DWORD port = portOf(endDevice(SATA_DISK).endDeviceHandle);
    EXPECT_KRA_OK(KraPortLocate(port));
    EXPECT_EQ(sataDiskWords(0)[LED_STATE], 1u);
}

// One row of the failure table: what the machine lacks, the call, what it returns.
struct FailureRow {
    const char* condition;
    std::function<void(PhyActionsTest&)> prepare;
    std::function<_KRA_Error(PhyActionsTest&)> call;
    std::uint32_t code;
    const char* message;
    const char* debug;
};

class PhyActionFailureTest : public PhyActionsTest, public testing::WithParamInterface<FailureRow> {
public:
    DWORD sataPhy() { return phyOf(endDevice(SATA_DISK).endDeviceHandle); }
    DWORD nvmePhy() { return phyOf(endDevice(NVME_DISK).endDeviceHandle); }
    DWORD portPhy() {
        return phyOf(controllerOfType(KraControllerTypeAhci).controllerHandle, KraDeviceTypeController);
    }
};

TEST_P(PhyActionFailureTest, ReportsTheCodeAndTextsAndChangesNothing) {
    const FailureRow& row = GetParam();
    row.prepare(*this);
    DWORD ledBefore = sataDiskWords(0)[LED_STATE];
    DWORD flagsBefore = sataDiskWords(0)[STATE_FLAGS];
    KraResult result = Take(row.call(*this));
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(result.errorCode, row.code) << std::hex << result.errorCode;
    EXPECT_EQ(result.message, row.message);
    EXPECT_EQ(result.debug, row.debug);
    EXPECT_EQ(sataDiskWords(0)[LED_STATE], ledBefore);
    EXPECT_EQ(sataDiskWords(0)[STATE_FLAGS], flagsBefore);
    EXPECT_TRUE(deviceEventsFree());
    expectNoViolations();
}

const FailureRow failureRows[] = {
    {"phy info fails", [](PhyActionsTest&) {}, [](PhyActionsTest&) { return KraPhyLocate(0xBAD0, 0); },
     0xA0000004, "Invalid Handle passed in internalKraGetPhyInfo, Received: 47824", "Invalid phyHandle"},
    {"phy info fails (remove)", [](PhyActionsTest&) {},
     [](PhyActionsTest&) { return KraPhyRemove(0xBAD0, 0); }, 0xA0000004,
     "Invalid Handle passed in internalKraGetPhyInfo, Received: 47824", "Invalid phyHandle"},
    {"end-device info fails", [](PhyActionsTest&) {},
     [](PhyActionsTest& test) { return KraPhyLocate(static_cast<PhyActionFailureTest&>(test).portPhy(), 0); },
     0xA0000004, "Invalid Handle passed in internalKraGetEndDeviceInfo, Received: 1",
     "Invalid DeviceHandle in PhyInfo!"},
    {"port without locate LED",
     [](PhyActionsTest& test) { ControllerActionTest::clearDriverFeatures(test.sata(), FEATURE_LOCATE_LED); },
     [](PhyActionsTest& test) { return KraPhyLocate(static_cast<PhyActionFailureTest&>(test).sataPhy(), 0); },
     0xA001000E, "Locate LED support is not available for this port", ""},
    {"port without disk removal",
     [](PhyActionsTest& test) {
         ControllerActionTest::clearDriverFeatures(test.sata(), FEATURE_REMOVE_DISK);
     },
     [](PhyActionsTest& test) { return KraPhyRemove(static_cast<PhyActionFailureTest&>(test).sataPhy(), 0); },
     0xA001000E, "Remove disk is not available for this port", ""},
    {"controller without disk removal",
     [](PhyActionsTest& test) {
         ControllerActionTest::clearDriverFeatures(test.nvme(), FEATURE_REMOVE_DISK);
     },
     [](PhyActionsTest& test) { return KraPhyRemove(static_cast<PhyActionFailureTest&>(test).nvmePhy(), 0); },
     0xA001000E, "Remove disk is not available for this controller", ""},
    {"locate transaction refused by the driver",
     [](PhyActionsTest& test) {
         test.sata().raidConfig->ScriptErrorNum(Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
     },
     [](PhyActionsTest& test) { return KraPhyLocate(static_cast<PhyActionFailureTest&>(test).sataPhy(), 0); },
     0xA0060024, "TriggerTransaction operation failed for Trigger: DiskActions",
     "Unable to verify the trigger!\nUnable to locate the disk"},
    {"remove transaction refused by the driver",
     [](PhyActionsTest& test) {
         test.sata().raidConfig->ScriptErrorNum(Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
     },
     [](PhyActionsTest& test) { return KraPhyRemove(static_cast<PhyActionFailureTest&>(test).sataPhy(), 0); },
     0xA0060024, "TriggerTransaction operation failed for Trigger: DiskActions",
     "Unable to verify the trigger!\nUnable to remove disk"},
    {"port locate: port info fails", [](PhyActionsTest&) {},
     [](PhyActionsTest&) { return KraPortLocate(0xBAD0); }, 0xA0000004,
     "Invalid Handle passed in internalKraGetPortInfo, Received: 47824", "Invalid portHandle"},
    {"port locate: no end device on the port", [](PhyActionsTest&) {},
     [](PhyActionsTest& test) { return KraPortLocate(test.portOf(0, KraDeviceTypeController)); }, 0xA001000E,
     "Portlocate not supported for this Port", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, PhyActionFailureTest, testing::ValuesIn(failureRows), RowName());

// The controller test of the support flags, which the controller query always
// sets for phy locate, on a record without them.
TEST(PhyActionRules, AControllerWithoutTheSupportFlagRefusesTheAction) {
    _KRA_ControllerInfo controller{};
    controller.phyLocateSupport = 0;
    controller.supportsRemoveDisk = 0;
    CConsolidatedError locate = PhyActionRules::CheckController(PhyDiskAction::Locate, controller);
    EXPECT_EQ(locate.GetErrorCode(), 0xA001000Eu);
    EXPECT_EQ(locate.ErrorMessageText(), "Locate LED support is not available for this controller");
    CConsolidatedError remove = PhyActionRules::CheckController(PhyDiskAction::Remove, controller);
    EXPECT_EQ(remove.GetErrorCode(), 0xA001000Eu);
    EXPECT_EQ(remove.ErrorMessageText(), "Remove disk is not available for this controller");
    controller.phyLocateSupport = 1;
    controller.supportsRemoveDisk = 1;
    EXPECT_TRUE(
        CConsolidatedError::IsSuccessful(PhyActionRules::CheckController(PhyDiskAction::Locate, controller)));
    EXPECT_TRUE(
        CConsolidatedError::IsSuccessful(PhyActionRules::CheckController(PhyDiskAction::Remove, controller)));
}

TEST_F(PhyActionsTest, APortThatSupportsLocateOnAControllerThatDoesNotIsRefusedByTheController) {
    _KRA_EndDeviceInfo device = endDevice(SATA_DISK);
    ASSERT_EQ(device.locateLEDSupport, 1u);
    EXPECT_TRUE(CConsolidatedError::IsSuccessful(PhyActionRules::CheckPort(PhyDiskAction::Locate, device)));
    _KRA_ControllerInfo controller = controllerOfType(KraControllerTypeAhci);
    controller.phyLocateSupport = 0;
    EXPECT_EQ(PhyActionRules::CheckController(PhyDiskAction::Locate, controller).ErrorMessageText(),
              "Locate LED support is not available for this controller");
}

// A controller of a session that has no device entry.
class EntrylessController : public Controller {
public:
    explicit EntrylessController(DWORD controllerHandle) { handle = controllerHandle; }
    CConsolidatedError CheckConfiguration() override { return CConsolidatedError(); }
    ControllerKind GetKind() const override { return ControllerKind::Ahci; }
};

TEST_F(PhyActionsTest, AControllerWithoutADeviceEntryRefusesBothActionsWithStatus3AndSendsNothing) {
    Session session;
    EntrylessController controller(0x77);
    for (PhyDiskAction action : {PhyDiskAction::Locate, PhyDiskAction::Remove}) {
        machine_.ClearLog();
        _KRA_Error record =
            ConvertToKraError(PhyActionRules::RunTransaction(session, controller, 0x78, action));
        KraResult result = Take(record);
        EXPECT_EQ(result.status, 3u);
        EXPECT_EQ(result.errorType, 4u);
        EXPECT_EQ(result.errorCode, 0xA0010003u);
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(result.debug, "");
        EXPECT_TRUE(machine_.Log().empty());
    }
}

} // namespace
