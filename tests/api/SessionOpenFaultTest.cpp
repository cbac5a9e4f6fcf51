// Every request of a session open on the mixed server failed once, in turn, in
// each way a driver can fail: the open either fails with every slot as it was
// (also when an exception passes out of it) or gives the full session, and
// nothing leaks (AddressSanitizer).
#include "ApiTestMachine.h"

#include "model/ModelTestMachine.h"
#include "model/PopulationMutex.h"

#include <functional>
#include <mutex>

namespace {

using Sent = ModelTestSupport::SentRequest;

using ModelTestSupport::FaultKind;
const std::vector<FaultKind>& faultKinds() {
    return ModelTestSupport::DriverFaultKinds();
}

// What a session shows through the C API: its handle lists.
std::vector<std::vector<DWORD>> pictureOf(DWORD id) {
    std::vector<std::vector<DWORD>> picture;
    for (auto list : {KraGetControllerHandles, KraGetRaidInfoHandles, KraGetPortHandles, KraGetPhyHandles}) {
        std::vector<DWORD> buffer(64);
        DWORD count = static_cast<DWORD>(buffer.size());
        KraResult result = Take(list(id, buffer.data(), &count));
        EXPECT_TRUE(result.Succeeded());
        buffer.resize(count);
        picture.push_back(buffer);
    }
    return picture;
}

class SessionOpenFaultTest : public ApiTest {};

TEST_F(SessionOpenFaultTest, EveryRequestFailedOnceInEveryWay) {
    Sim::Presets::BuildMixedServer(machine_);
    std::vector<std::vector<DWORD>> clean;
    std::vector<Sent> sent = ModelTestSupport::RequestsSentBy(machine_, [&] {
        DWORD id = open();
        clean = pictureOf(id);
    });
    ASSERT_GT(sent.size(), 20u);
    for (const FaultKind& fault : faultKinds()) {
        for (const Sent& request : sent) {
            SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) + " " + fault.name);
            Platform::ResetProcessState();
            Platform::InstallClock(&TestSupport::Clock());
            Sim::SimMachine machine;
            Sim::ScopedMachine scoped(machine);
            Sim::Presets::BuildMixedServer(machine);
            ASSERT_TRUE(Take(KraInitialize()).Succeeded());
            // One session open before, so that "as it was" is not all free.
            DWORD before = 0;
            ASSERT_TRUE(Take(KraSessionOpen(&before)).Succeeded());
            auto slotsBefore = slots();
            machine.InjectFault(fault.make(request));
            DWORD id = 99;
            KraResult result;
            bool thrown = false;
            try {
                result = Take(KraSessionOpen(&id));
            } catch (const CConsolidatedError&) {
                thrown = true;
            }
            std::unique_lock<std::mutex> probe(Model::PopulationMutex(), std::try_to_lock);
            EXPECT_TRUE(probe.owns_lock());
            probe = {};
            if (thrown || !result.Succeeded()) {
                EXPECT_EQ(slots(), slotsBefore);
                EXPECT_TRUE(thrown || id == 0);
            } else {
                EXPECT_NE(id, 0u);
                machine.ClearFaults();
                EXPECT_EQ(pictureOf(id).size(), clean.size());
                EXPECT_EQ(pictureOf(id), pictureOf(before));
                EXPECT_TRUE(Take(KraSessionClose(id)).Succeeded());
            }
            EXPECT_TRUE(Take(KraFinalize()).Succeeded());
        }
    }
}

} // namespace
