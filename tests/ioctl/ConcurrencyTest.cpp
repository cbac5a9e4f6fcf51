// Requests of several threads to one device entry: never two inside the driver
// at once, and a thread that holds the entry's event keeps it for its sequence.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpIdentify.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <future>
#include <thread>
#include <type_traits>

namespace {

using namespace IoctlTest;
namespace Kinds = Sim::MiniportKinds;

// Both process-wide modes are read and written by any thread without a lock.
static_assert(std::is_same_v<decltype(ioctlDispatchMode), std::atomic<DWORD>>);
static_assert(std::is_same_v<decltype(directRaidIoctlMode), std::atomic<bool>>);

// A real-time watchdog for a thread that must reach a wait: it fails the test
// instead of hanging it.
bool reached(std::future<void>& wait) {
    return wait.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

class ConcurrencyTest : public SataMachineTest {
protected:
    // Resolves when a thread finds the entry's event taken and starts to wait for it.
    std::future<void> nextWaitForEvent() {
        auto reached = std::make_shared<std::promise<void>>();
        auto once = std::make_shared<std::once_flag>();
        HANDLE event = event_;
        TestSupport::Clock().SetWaitHook([reached, once, event](HANDLE object, DWORD) {
            if (object == event) {
                std::call_once(*once, [&] { reached->set_value(); });
            }
        });
        return reached->get_future();
    }

    ~ConcurrencyTest() override { TestSupport::Clock().SetWaitHook(nullptr); }
};

TEST_F(ConcurrencyTest, TwoThreadsNeverMeetInsideTheDriver) {
    auto latch = machine_.HoldRequests(Kinds::AHCI_INFO, 1);
    std::future<void> secondWaits = nextWaitForEvent();

    std::thread first([&] {
        CIoctlMpGetAhciInfo request(entry_);
        ExpectSuccess(request.Invoke());
    });
    ASSERT_TRUE(latch->WaitUntilHeld());

    std::thread second([&] {
        CIoctlMpIdentify request(entry_, 0);
        ExpectSuccess(request.Invoke());
    });
    // The second request waits for the event while the first is inside the driver.
    EXPECT_TRUE(reached(secondWaits));
    EXPECT_EQ(machine_.CountOf(Kinds::IDENTIFY), 0u);
    latch->Release();
    first.join();
    second.join();

    EXPECT_EQ(machine_.MaxConcurrentRequests(path_), 1u);
    auto log = machine_.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, Kinds::AHCI_INFO);
    EXPECT_EQ(log[1].kind, Kinds::IDENTIFY);
    // Given back after both.
    EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    Platform::SetEvent(event_);
}

TEST_F(ConcurrencyTest, ThreadHoldingTheEventKeepsItForItsWholeSequence) {
    ASSERT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    std::future<void> otherWaits = nextWaitForEvent();
    std::thread other([&] {
        CIoctlMpGetAhciInfo request(entry_);
        ExpectSuccess(request.Invoke());
    });
    EXPECT_TRUE(reached(otherWaits));

    // The sequence on the raw handle, as an action sends it.
    for (DWORD port = 0; port < 3; ++port) {
        CIoctlMpIdentify request(entry_->device, port << 16);
        ExpectSuccess(request.Invoke());
    }
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 0u);
    Platform::SetEvent(event_);
    other.join();

    auto log = machine_.Log();
    ASSERT_EQ(log.size(), 4u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(log[index].kind, Kinds::IDENTIFY);
    }
    EXPECT_EQ(log[3].kind, Kinds::AHCI_INFO);
    EXPECT_EQ(machine_.MaxConcurrentRequests(path_), 1u);
}

TEST_F(ConcurrencyTest, ManyThreadsOnOneEntryAreSerialised) {
    constexpr int threads = 8;
    constexpr int requestsEach = 20;
    std::vector<std::thread> senders;
    for (int thread = 0; thread < threads; ++thread) {
        senders.emplace_back([&] {
            for (int send = 0; send < requestsEach; ++send) {
                CIoctlMpGetAhciInfo request(entry_);
                ExpectSuccess(request.Invoke());
                ExpectSuccess(request.Verify());
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), static_cast<std::size_t>(threads * requestsEach));
    EXPECT_EQ(machine_.MaxConcurrentRequests(path_), 1u);
}

TEST_F(ConcurrencyTest, LegacySwitchOfConcurrentRequestsHappensOnceAndEveryOneSucceeds) {
    Model().generation = Sim::DriverGeneration::Legacy;
    constexpr int threads = 8;
    std::vector<std::thread> senders;
    for (int thread = 0; thread < threads; ++thread) {
        // On the raw handle, so that the library side runs side by side.
        senders.emplace_back([this] {
            CIoctlMpGetAhciInfo request(entry_->device);
            ExpectSuccess(request.Invoke());
            ExpectSuccess(request.Verify());
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_TRUE(directRaidIoctlMode.load());
    // Each request was sent at most twice: once in each form.
    std::size_t sent = machine_.CountOf(Kinds::AHCI_INFO);
    EXPECT_GE(sent, static_cast<std::size_t>(threads + 1));
    EXPECT_LE(sent, static_cast<std::size_t>(2 * threads));
    // Afterwards a request goes out in the legacy form at once.
    machine_.ClearLog();
    CIoctlMpGetAhciInfo later(entry_);
    ExpectSuccess(later.Invoke());
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 1u);
    ExpectNoViolations();
}

} // namespace
