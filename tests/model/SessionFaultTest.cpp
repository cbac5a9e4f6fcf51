// Every request of a population of the mixed server failed once, in turn, in
// each way a driver can fail: the population returns an error or a session of
// whole controllers (or passes on the exception of a reply that fails its
// checks), and whatever way it ends the population mutex is free, every device
// handle but the table's is closed, and nothing leaks (AddressSanitizer).
#include "ModelTestMachine.h"

#include "model/PopulationMutex.h"
#include "model/Session.h"
#include "sim/MiniportDriver.h"

#include <functional>
#include <map>
#include <mutex>

namespace {

using Error = CConsolidatedError;

using Sent = ModelTestSupport::SentRequest;

using FaultKind = ModelTestSupport::FaultKind;

// The ways of the sweep: every driver fault but a bad return code and an overrun.
const std::vector<FaultKind>& faultKinds() {
    static const std::vector<FaultKind> kinds = [] {
        std::vector<FaultKind> chosen;
        for (const FaultKind& kind : ModelTestSupport::DriverFaultKinds()) {
            if (std::string(kind.name) != "return code" && std::string(kind.name) != "overrun") {
                chosen.push_back(kind);
            }
        }
        return chosen;
    }();
    return kinds;
}

class SessionFaultTest : public ModelTest {
protected:
    // The requests a clean population of the server sends, after the table is made.
    std::vector<Sent> cleanPopulation() {
        Sim::Presets::BuildMixedServer(machine_);
        DeviceLocator::Enumerate();
        return ModelTestSupport::RequestsSentBy(machine_, [] {
            Session session;
            Error result = session.Populate();
            EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
        });
    }
};

TEST_F(SessionFaultTest, EveryRequestFailedOnceInEveryWay) {
    std::vector<Sent> sent = cleanPopulation();
    ASSERT_GT(sent.size(), 20u);
    for (const FaultKind& fault : faultKinds()) {
        for (const Sent& request : sent) {
            SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) + " " + fault.name);
            startCase();
            Sim::SimMachine machine;
            Sim::ScopedMachine scoped(machine);
            Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
            DeviceLocator::Enumerate();
            const std::vector<std::string> paths = {server.sata.path, server.nvme.path, server.spanning.path};
            machine.InjectFault(fault.make(request));
            {
                Session session;
                std::optional<Error> result;
                try {
                    result = session.Populate();
                } catch (const Error&) {
                    // Only the version reply's getter throws here.
                    EXPECT_EQ(request.kind, Sim::MiniportKinds::RAID_VERSION);
                }
                std::unique_lock<std::mutex> probe(Model::PopulationMutex(), std::try_to_lock);
                EXPECT_TRUE(probe.owns_lock());
                for (const auto& controller : session.GetControllers()) {
                    EXPECT_NE(controller->GetEntry(), nullptr);
                    EXPECT_NE(controller->GetIndex(), Controller::NO_INDEX);
                }
                if (result && Error::IsError(*result)) {
                    EXPECT_NE(result->DebugInformationText().find("in Session::PopulateController"),
                              std::string::npos);
                }
                for (const std::string& path : paths) {
                    EXPECT_EQ(machine.OpenHandles(path), 1u) << path;
                }
            }
            EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
        }
    }
}

} // namespace
