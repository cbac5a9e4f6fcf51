// Read patrol, ROHI and the partition refresh on the mixed server: the words
// the driver keeps, the requests sent, and the failure texts.
#include "ControllerActionFixture.h"

#include "api/actions/ControllerActions.h"

#include <set>

namespace {

using namespace ControllerActionSupport;
using Sim::ControllerPolicyWords::READ_PATROL;
using Sim::ControllerPolicyWords::ROHI;

// Drives the controller-wide setters and the partition refresh through the C API, then compares
// the request log with the words the simulated driver holds afterwards. SetUp builds the server
// before each body. setsSentBy narrows the log to writes, which the success tests pin to a single
// request and the failure rows to none. The log is shared state: kindsSentBy empties it before
// running an action, so what is read from it afterwards belongs to that action. The refresh tests
// count raid.get.group17 requests instead and work out which controller was asked from the request
// paths.
class ControllerActionsTest : public ControllerActionTest {
public:
    void SetUp() override {
        ControllerActionTest::SetUp();
        buildServer();
    }

    // The set requests an action sent.
    std::vector<std::string> setsSentBy(const std::function<void()>& run) {
        std::vector<std::string> sets;
        for (const std::string& kind : kindsSentBy(run)) {
            // rfind with position 0 can match only at the start of the string, so raid.set.field85
            // is kept while the reads an action sends along the way, such as raid.get.field85, are
            // dropped.
            if (kind.rfind("raid.set.", 0) == 0) {
                sets.push_back(kind);
            }
        }
        return sets;
    }
};

TEST_F(ControllerActionsTest, ReadPatrolWritesOneForAnyNonzeroStateAndNothingElse) {
    DWORD controller = controllerOfType(KraControllerTypeAhci).controllerHandle;
    struct Case {
        DWORD state;
        std::uint32_t written;
    };
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{7, 1}, Case{0xFFFFFFFF, 1}}) {
        SCOPED_TRACE(c.state);
        // 5 is neither of the expected values, so a call that wrote nothing would fail the word
        // check even for state 0.
        sata().raidConfig->ControllerWords()[READ_PATROL] = 5;
        std::vector<std::string> sets =
            setsSentBy([&] { EXPECT_KRA_OK(KraReadPatrolSetState(controller, c.state)); });
        // The whole list is compared, so an extra write fails as well as a missing one.
        EXPECT_EQ(sets, std::vector<std::string>{"raid.set.field85"});
        // The log still holds the requests of the setsSentBy call above. States 7 and 0xFFFFFFFF
        // must already be 1 in the request itself, not only in the word the driver keeps.
        EXPECT_EQ(valueWritten(sentOf("raid.set.field85").at(0)), c.written);
        EXPECT_EQ(sata().raidConfig->ControllerWords()[READ_PATROL], c.written);
    }
    // Written directly: no trigger, no device lock left taken.
    EXPECT_TRUE(sata().raidConfig->Triggers().empty());
    EXPECT_TRUE(deviceEventsFree());
    expectNoViolations();
}

TEST_F(ControllerActionsTest, RohiIsWrittenAlsoWhenTheControllerReportsNoSupport) {
    // Cleared before the first query, so that the controller record is built without the bit.
    // Support needs the bit in both driver and option ROM, so clearing the driver's copy is enough
    // for rohiSupport to be 0.
    clearDriverFeatures(sata(), FEATURE_ROHI);
    _KRA_ControllerInfo info = controllerOfType(KraControllerTypeAhci);
    ASSERT_EQ(info.rohiSupport, 0u);
    // Each state changes the word the one before it left: 1 sets it, 0 clears it, and 9 sets it
    // again as 1.
    for (DWORD state : {1u, 0u, 9u}) {
        std::vector<std::string> sets =
            setsSentBy([&] { EXPECT_KRA_OK(KraROHISetState(info.controllerHandle, state)); });
        EXPECT_EQ(sets, std::vector<std::string>{"raid.set.field86"});
        EXPECT_EQ(sata().raidConfig->ControllerWords()[ROHI], state != 0 ? 1u : 0u);
    }
    // An NVMe controller is written the same way.
    EXPECT_KRA_OK(KraROHISetState(controllerOfType(KraControllerTypeNvme).controllerHandle, 1));
    EXPECT_EQ(nvme().raidConfig->ControllerWords()[ROHI], 1u);
    EXPECT_TRUE(sata().raidConfig->Triggers().empty());
    expectNoViolations();
}

// One rejected call and the error it must give. The condition also becomes the test's name through
// RowName, so two conditions must still differ once spaces turn into underscores.
struct FailureRow {
    const char* condition;
    // Takes the fixture because the table is built before any server exists; a row that needs a
    // real handle looks it up when it runs.
    std::function<_KRA_Error(ControllerActionsTest&)> call;
    std::uint32_t code;
    const char* message;
    const char* debug;
};

class ControllerActionFailureTest : public ControllerActionsTest,
                                    public testing::WithParamInterface<FailureRow> {};

TEST_P(ControllerActionFailureTest, ReportsTheCodeAndTextsAndWritesNothing) {
    const FailureRow& row = GetParam();
    std::vector<std::string> sets;
    KraResult result;
    // Any handle lookup inside the row's call is logged too, but it sends no set request and so
    // does not disturb the check for an empty list.
    sets = setsSentBy([&] { result = Take(row.call(*this)); });
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(result.errorCode, row.code) << std::hex << result.errorCode;
    EXPECT_EQ(result.message, row.message);
    EXPECT_EQ(result.debug, row.debug);
    EXPECT_TRUE(sets.empty());
    // The last row aims at the NVMe controller, so this is the word that a wrongly accepted call
    // would turn to 1.
    EXPECT_EQ(nvme().raidConfig->ControllerWords()[READ_PATROL], 0u);
    expectNoViolations();
}

const FailureRow failureRows[] = {
    {"read patrol on no controller", [](ControllerActionsTest&) { return KraReadPatrolSetState(0xBAD0, 1); },
     0xA0010003, "", "Matching handle not found in controller container in internalKraReadPatrolSetState"},
    {"ROHI on no controller", [](ControllerActionsTest&) { return KraROHISetState(0xBAD0, 1); }, 0xA0010003,
     "", "Matching handle not found in controller container in internalKraROHISetState"},
    {"read patrol on a controller without it",
     [](ControllerActionsTest& test) {
         return KraReadPatrolSetState(test.controllerOfType(KraControllerTypeNvme).controllerHandle, 1);
     },
     0xA001000E, "Read Patrol not supported by this controller", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, ControllerActionFailureTest, testing::ValuesIn(failureRows), RowName());

TEST_F(ControllerActionsTest, ASetterTheDriverRefusesPassesItsErrorThrough) {
    DWORD controller = controllerOfType(KraControllerTypeAhci).controllerHandle;
    machine_.InjectFault(Sim::Faults::Win32Error("raid.set.field85", ERROR_GEN_FAILURE));
    KraResult result = Take(KraReadPatrolSetState(controller, 1));
    // Type 1 marks the driver's own failure, in contrast to type 4 in the rows above, where the
    // library rejects the call before any set request is sent.
    EXPECT_EQ(result.errorType, 1u);
    EXPECT_EQ(result.errorCode, 0x20000001u);
    EXPECT_EQ(sata().raidConfig->ControllerWords()[READ_PATROL], 0u);
}

TEST_F(ControllerActionsTest, RefreshAsksEveryControllerOfTheSessionOnce) {
    // The session holds the SATA controller and one controller for the NVMe
    // and spanning devices together.
    DWORD session = openSession();
    std::size_t controllers = handles(KraGetControllerHandles, session).size();
    EXPECT_KRA_OK(KraSessionClose(session));
    ASSERT_EQ(controllers, 2u);
    std::vector<std::string> kinds = kindsSentBy([] { EXPECT_KRA_OK(KraRefreshPartitionInfo()); });
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "raid.get.group17"), 2);
    std::set<std::string> paths;
    unsigned refreshed = 0;
    for (const Sim::LoggedRequest& request : machine_.LogOf("raid.get.group17")) {
        paths.insert(request.path);
    }
    // Summed over all three devices because the NVMe and spanning ones share a session entry: a
    // total of 2 with 1 on the SATA controller leaves exactly one refresh for that pair.
    for (Sim::BuiltController* controller : {&server_.sata, &server_.nvme, &server_.spanning}) {
        refreshed += controller->raidConfig->PartitionRefreshes();
    }
    // Two requests on two different paths show that no controller was asked twice.
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(refreshed, 2u);
    EXPECT_EQ(server_.sata.raidConfig->PartitionRefreshes(), 1u);
    expectNoViolations();
}

// The controllers in the order the session holds them.
std::vector<Sim::BuiltController*> sessionOrder(ControllerActionsTest& test,
                                                Sim::Presets::MixedServer& server) {
    std::vector<Sim::BuiltController*> order;
    // The order is observed, not assumed: one refresh is run on an empty log and each request's
    // path is matched to the controller that owns it.
    test.machine().ClearLog();
    EXPECT_KRA_OK(KraRefreshPartitionInfo());
    for (const Sim::LoggedRequest& request : test.machine().LogOf("raid.get.group17")) {
        for (Sim::BuiltController* controller : {&server.sata, &server.nvme, &server.spanning}) {
            if (controller->path == request.path) {
                order.push_back(controller);
            }
        }
    }
    return order;
}

TEST_F(ControllerActionsTest, RefreshReturnsTheLastControllersResultAndAsksEveryOne) {
    std::vector<Sim::BuiltController*> order = sessionOrder(*this, server_);
    ASSERT_EQ(order.size(), 2u);
    for (std::size_t refused = 0; refused < order.size(); ++refused) {
        SCOPED_TRACE(order[refused]->path);
        order[refused]->raidConfig->ControllerRules().RefusePartitionRefresh(
            Sim::RaidStatus::INVALID_REQUEST);
        machine_.ClearLog();
        KraResult result = Take(KraRefreshPartitionInfo());
        EXPECT_EQ(machine_.LogOf("raid.get.group17").size(), 2u);
        // With two controllers, refused 0 gives 1 != 2, so the later success hides the refusal;
        // refused 1 gives 2 == 2 and the refusal is what the caller sees.
        if (refused + 1 == order.size()) {
            EXPECT_EQ(result.errorType, 4u);
            EXPECT_NE(result.errorCode, 0u);
        } else {
            // The first (or middle) controller failed, the last one succeeded.
            EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode;
        }
        // Lifted again so that the next round has one refusing controller, not two.
        order[refused]->raidConfig->ControllerRules().RefusePartitionRefresh(Sim::RaidStatus::OK);
    }
}

TEST_F(ControllerActionsTest, RefreshWithTheFirstControllersSendFailingSucceeds) {
    machine_.InjectFault(Sim::Faults::Win32Error("raid.get.group17", ERROR_GEN_FAILURE, 1));
    EXPECT_KRA_OK(KraRefreshPartitionInfo());
    // The failed send is logged as well, so 2 shows that the loop went on to the last controller,
    // whose success decides the result.
    EXPECT_EQ(machine_.LogOf("raid.get.group17").size(), 2u);
}

TEST(RefreshPartitionInfo, AMachineWithoutControllersSucceeds) {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    ASSERT_TRUE(Take(KraInitialize()).Succeeded());
    EXPECT_TRUE(Take(KraRefreshPartitionInfo()).Succeeded());
    // The log is not cleared after KraInitialize, so this covers initialization as well as the
    // refresh.
    EXPECT_TRUE(machine.Log().empty());
}

} // namespace
