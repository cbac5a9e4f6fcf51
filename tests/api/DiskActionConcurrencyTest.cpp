// Disk actions of two threads: on one controller they run one at a time (the
// first is held inside the driver by a latch while it holds the controller's
// device event), and an action on another controller is not held meanwhile.
#include "DiskActionTestMachine.h"

#include "platform/ThreadState.h"

#include <thread>

namespace {

using Error = CConsolidatedError;
namespace Kinds = Sim::RaidConfigKinds;

class DiskActionConcurrencyTest : public DiskActionTest {
protected:
    static std::unique_ptr<Session> populated() {
        auto session = std::make_unique<Session>();
        Error error = session->Populate();
        EXPECT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
        return session;
    }
};

TEST_F(DiskActionConcurrencyTest, OneControllerServesOneActionAtATime) {
    Sim::Presets::MixedServer server = startServer();
    DWORD first = diskHandle(FREE_DISK);
    DWORD second = diskHandle(OTHER_FREE_DISK);
    DWORD nvme = diskHandle(FREE_NVME_DISK);
    std::unique_ptr<Session> firstSession = populated();
    std::unique_ptr<Session> secondSession = populated();
    std::unique_ptr<Session> nvmeSession = populated();

    // The first action is held at its first staging write, holding the SATA
    // controller's device event.
    auto call = static_cast<unsigned>(caseMachine().CountOf(Kinds::DISK_ACTION)) + 1;
    std::shared_ptr<Sim::Latch> latch = caseMachine().HoldRequests(Kinds::DISK_ACTION, call);
    Error firstResult, secondResult;
    DWORD firstThread = 0, secondThread = 0;
    std::thread firstAction([&] {
        firstThread = Platform::GetCurrentThreadId();
        firstResult = internalKraDiskMarkAsSpare(firstSession.get(), first);
    });
    ASSERT_TRUE(latch->WaitUntilHeld());

    // Meanwhile an action on the NVMe controller runs to its end.
    Error nvmeResult = internalKraDiskClaim(nvmeSession.get(), nvme);
    EXPECT_TRUE(Error::IsSuccessful(nvmeResult)) << nvmeResult.DebugInformationText();

    std::thread secondAction([&] {
        secondThread = Platform::GetCurrentThreadId();
        secondResult = internalKraDiskClaim(secondSession.get(), second);
    });
    latch->Release();
    firstAction.join();
    secondAction.join();
    EXPECT_TRUE(Error::IsSuccessful(firstResult)) << firstResult.DebugInformationText();
    EXPECT_TRUE(Error::IsSuccessful(secondResult)) << secondResult.DebugInformationText();

    // Between the first action's first and last request to the SATA controller
    // no request of the second thread reached its driver. (Management requests
    // go beside the device event, guarded by their own mutex.)
    std::vector<Sim::LoggedRequest> log;
    for (const Sim::LoggedRequest& request : caseMachine().Log()) {
        if (request.path == server.sata.path && request.kind.rfind("management.", 0) != 0) {
            log.push_back(request);
        }
    }
    std::size_t begin = log.size(), end = 0;
    for (std::size_t index = 0; index < log.size(); ++index) {
        if (log[index].threadId == firstThread) {
            begin = std::min(begin, index);
            end = index;
        }
    }
    ASSERT_LT(begin, end);
    std::size_t secondRequests = 0;
    for (std::size_t index = 0; index < log.size(); ++index) {
        if (log[index].threadId == secondThread) {
            ++secondRequests;
            EXPECT_TRUE(index < begin || index > end) << index << " " << log[index].kind;
        }
    }
    EXPECT_GT(secondRequests, 0u);

    EXPECT_EQ(roleOf(diskInfo(FREE_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageSpare}));
    EXPECT_EQ(roleOf(diskInfo(OTHER_FREE_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageUnknown}));
    EXPECT_EQ(roleOf(diskInfo(FREE_NVME_DISK)), (DiskRole{KraDiskStateNormal, KraDiskUsageUnknown}));
    expectDeviceEventsFree();
}

} // namespace
