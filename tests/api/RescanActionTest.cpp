// The rescan: the device tree re-enumerated from its root under the named
// semaphore, a rescan refused while another runs, the configuration manager's
// failures, and the semaphore closed exactly once on every path.
#include "ApiTestMachine.h"

#include "api/actions/RescanAction.h"
#include "locator/DeviceLocatorTable.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include <thread>

namespace {

using Call = Sim::SimConfigManager::Call;

// Each test starts on a freshly built mixed server, runs a rescan and judges it by three traces:
// the returned error, the calls the simulated configuration manager recorded, and whether the
// semaphore's name is free afterwards. A second holder of that name, be it a semaphore, an event
// or another running rescan, is what makes a rescan fail before it reaches the configuration
// manager. The name is shared by the whole process, so a test that takes it must close its handle
// before it expects a rescan to run.
class RescanActionTest : public ApiTest {
public:
    void SetUp() override {
        ApiTest::SetUp();
        Sim::Presets::BuildMixedServer(machine_);
    }

    Sim::SimConfigManager& configManager() { return machine_.ConfigManager(); }

    // Whether the semaphore's name is free: a new semaphore of the name is a new object.
    static bool semaphoreNameFree() {
        // A leftover ERROR_ALREADY_EXISTS from an earlier call would make a free name look taken.
        Platform::SetLastError(ERROR_SUCCESS);
        HANDLE probe = Platform::CreateSemaphoreA(nullptr, 0, 1, RESCAN_SEMAPHORE_NAME);
        // The handle alone does not decide: creating a semaphore that already exists also returns
        // a valid handle, and only the last error tells the two apart. A null handle counts as
        // taken.
        bool free = probe != nullptr && Platform::GetLastError() != ERROR_ALREADY_EXISTS;
        if (probe != nullptr) {
            // Left open, the probe would hold the name itself and make the next rescan busy.
            Platform::CloseHandle(probe);
        }
        return free;
    }
};

TEST_F(RescanActionTest, ReenumeratesTheTreeFromItsRootAndLeavesTheDeviceTableAsItWas) {
    DWORD session = openSession();
    EXPECT_KRA_OK(KraSessionClose(session));
    // Read after a session has come and gone. The comparison below covers the table's size and the
    // address of entry 0, not what the entries contain.
    int entries = DeviceLocator::EntryCount();
    DeviceLocatorEntry* first = DeviceLocator::GetEntry(0);
    std::size_t scansBefore = machine_.LiveDeviceInfoLists();

    EXPECT_KRA_OK(KraRescan());

    EXPECT_EQ(configManager().Reenumerations(), 1u);
    std::vector<Call> calls = configManager().Calls();
    // Asserted because both elements are read next. A null device ID makes the locate call return
    // the root of the device tree, and that node is then passed to the re-enumeration.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "CM_Locate_DevNode_ExA");
    EXPECT_TRUE(calls[0].nullDeviceId);
    EXPECT_EQ(calls[0].flags, 0u);
    EXPECT_TRUE(calls[0].localMachine);
    EXPECT_EQ(calls[1].function, "CM_Reenumerate_DevNode_Ex");
    EXPECT_EQ(calls[1].node, Sim::SimConfigManager::ROOT_NODE);
    EXPECT_EQ(calls[1].flags, 0u);
    EXPECT_TRUE(calls[1].localMachine);
    EXPECT_EQ(DeviceLocator::EntryCount(), entries);
    EXPECT_EQ(DeviceLocator::GetEntry(0), first);
    EXPECT_EQ(machine_.LiveDeviceInfoLists(), scansBefore);
    EXPECT_TRUE(semaphoreNameFree());

    // A semaphore left behind by the first rescan would make this one busy; the counter runs on
    // from 1 to 2.
    EXPECT_KRA_OK(KraRescan());
    EXPECT_EQ(configManager().Reenumerations(), 2u);
}

TEST_F(RescanActionTest, ARescanWhileTheSemaphoreExistsIsBusyAndLeavesItAlone) {
    // The count starts at 0 with a maximum of 1. The release below can succeed only while the
    // count is still 0, so it also shows that the refused rescan did not release the semaphore.
    HANDLE running = Platform::CreateSemaphoreA(nullptr, 0, 1, RESCAN_SEMAPHORE_NAME);
    ASSERT_NE(running, nullptr);
    KraResult result = Take(KraRescan());
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(result.errorCode, 0xA0010009u);
    EXPECT_EQ(result.status, 9u);
    EXPECT_EQ(result.message, "System Rescan Busy");
    EXPECT_EQ(result.debug, "");
    // The busy check comes before the first call to the configuration manager.
    EXPECT_TRUE(configManager().Calls().empty());
    // The holder's handle still works, and once it is closed a rescan runs.
    EXPECT_TRUE(Platform::ReleaseSemaphore(running, 1, nullptr));
    EXPECT_TRUE(Platform::CloseHandle(running));
    EXPECT_KRA_OK(KraRescan());
    EXPECT_EQ(configManager().Reenumerations(), 1u);
}

TEST_F(RescanActionTest, ASecondRescanDuringARunningOneFailsAtOnceAsBusy) {
    // Stops the first rescan inside its re-enumeration, where it still owns the semaphore.
    std::shared_ptr<Sim::Latch> latch = configManager().HoldReenumerations();
    KraResult first;
    std::thread running([&] { first = Take(KraRescan()); });
    // Without this wait the second rescan might run before the first has created the semaphore.
    ASSERT_TRUE(latch->WaitUntilHeld());
    KraResult second = Take(KraRescan());
    // The release must come before the join, which would otherwise wait for a thread still held by
    // the latch.
    latch->Release();
    running.join();
    EXPECT_EQ(second.errorCode, 0xA0010009u);
    EXPECT_EQ(second.message, "System Rescan Busy");
    EXPECT_TRUE(first.Succeeded()) << std::hex << first.errorCode;
    EXPECT_EQ(configManager().Reenumerations(), 1u);
    EXPECT_TRUE(semaphoreNameFree());
}

TEST_F(RescanActionTest, ANameHeldByAnotherKindOfObjectFailsWithTwoLinesOfMessage) {
    // Events and semaphores share one namespace in Windows, so creating a semaphore under an
    // event's name gives no handle at all, unlike the busy case.
    HANDLE event = Platform::CreateEventA(nullptr, FALSE, FALSE, RESCAN_SEMAPHORE_NAME);
    ASSERT_NE(event, nullptr);
    KraResult result = Take(KraRescan());
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(result.errorCode, 0xA00100C9u);
    // The status does not follow from the low digits of the code: 0xA00100C9 comes with 15 here,
    // while 0xA0010009 comes with 9.
    EXPECT_EQ(result.status, 15u);
    EXPECT_EQ(result.message, "System Rescan Busy\n Could not open semaphore");
    EXPECT_TRUE(configManager().Calls().empty());
    Platform::CloseHandle(event);
}

struct ConfigManagerFailure {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* condition;
    // True fails the locate call, false the re-enumeration.
    bool locate;
    CONFIGRET result;
    const char* debug;
    // Calls recorded up to and including the failing one: 1 when the locate fails, 2 when the
    // re-enumeration does.
    std::size_t calls;
};

class RescanFailureTest : public RescanActionTest,
                          public testing::WithParamInterface<ConfigManagerFailure> {};

TEST_P(RescanFailureTest, ReportsTheConfigurationManagersResultInTheDebugText) {
    const ConfigManagerFailure& row = GetParam();
    if (row.locate) {
        configManager().FailLocate(row.result);
    } else {
        configManager().FailReenumerate(row.result);
    }
    KraResult result = Take(KraRescan());
    EXPECT_EQ(result.errorType, 4u);
    // Both failures share this code and status; only the debug text tells which call failed.
    EXPECT_EQ(result.errorCode, 0xA001000Fu);
    EXPECT_EQ(result.status, 15u);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.debug, row.debug);
    EXPECT_EQ(configManager().Calls().size(), row.calls);
    // A refused re-enumeration is recorded as a call but not counted here.
    EXPECT_EQ(configManager().Reenumerations(), 0u);
    EXPECT_TRUE(semaphoreNameFree());
}

// The expected texts are exact, including the case of the hex digits: a locate result of 0x0D
// appears as 0xd, a re-enumeration result of 0x1A as 0x1A.
const ConfigManagerFailure failures[] = {
    {"root_node_not_found", true, 0x0D, "Failed to Locate Device Node. Locate_DevNode_Ex() returned: 0xd", 1},
    {"locate_failure", true, 0x13, "Failed to Locate Device Node. Locate_DevNode_Ex() returned: 0x13", 1},
    {"reenumeration_refused", false, 0x33,
     "Failed to Reenumerate Device Node. Reenumerate_DevNode_ex() returned 0x33", 2},
    {"reenumeration_failure", false, 0x1A,
     "Failed to Reenumerate Device Node. Reenumerate_DevNode_ex() returned 0x1A", 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, RescanFailureTest, testing::ValuesIn(failures),
                         [](const testing::TestParamInfo<ConfigManagerFailure>& info) {
                             return std::string(info.param.condition);
                         });

TEST_F(RescanActionTest, EveryPathClosesTheSemaphoreExactlyOnce) {
    struct Path {
        const char* name;
        std::function<void()> prepare;
        // Zero stands for success, which the error object itself reports as 0x20000000.
        std::uint32_t code;
    };
    HANDLE holder = nullptr;
    const Path paths[] = {
        {"success", [] {}, 0},
        {"locate fails", [&] { configManager().FailLocate(0x0D); }, 0xA001000F},
        {"re-enumeration fails", [&] { configManager().FailReenumerate(0x13); }, 0xA001000F},
        {"busy", [&] { holder = Platform::CreateSemaphoreA(nullptr, 0, 1, RESCAN_SEMAPHORE_NAME); },
         0xA0010009},
        {"not created",
         [&] { holder = Platform::CreateEventA(nullptr, FALSE, FALSE, RESCAN_SEMAPHORE_NAME); }, 0xA00100C9},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // Clears the failure set by the path before, so that the busy path, for one, meets only
        // its own obstacle.
        configManager().ClearFailures();
        holder = nullptr;
        path.prepare();
        // Counted after the preparation, so that a holder's handle is in both counts and only the
        // rescan's own handles can make a difference.
        DWORD before = Platform::OpenHandleCount();
        CConsolidatedError error = internalKraRescan();
        EXPECT_EQ(Platform::OpenHandleCount(), before);
        EXPECT_EQ(static_cast<std::uint32_t>(error.GetErrorCode()), path.code == 0 ? 0x20000000u : path.code);
        if (holder != nullptr) {
            // The library closed its own handle, not the holder's.
            EXPECT_TRUE(Platform::CloseHandle(holder));
        }
        // Checked only after the holder is closed, since its handle would keep the name in use.
        EXPECT_TRUE(semaphoreNameFree());
    }
}

TEST_F(RescanActionTest, RefusedBeforeInitialisation) {
    EXPECT_KRA_OK(KraFinalize());
    KraResult result = Take(KraRescan());
    EXPECT_EQ(result.errorCode, 0xA001000Cu);
    // The refusal comes before any work on the device tree.
    EXPECT_TRUE(configManager().Calls().empty());
}

} // namespace
