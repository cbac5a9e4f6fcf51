// Every request of a controller's population failed once, in turn: the
// population ends or goes on as its step says, nothing throws, and the
// controller is destroyed whole (AddressSanitizer reports any leak).
#include "ModelTestMachine.h"

#include <map>

namespace {

using Error = CConsolidatedError;

using Sent = ModelTestSupport::SentRequest;

// Selects the controller class and the matching device kind in populateKind, which takes Spanning
// through its default branch.
enum class Kind { Ahci, Nvme, Spanning };

std::unique_ptr<Controller> populateKind(Kind kind, Error& result) {
    switch (kind) {
    case Kind::Ahci:
        return ModelTestSupport::Populate<AhciController>(
            ModelTestSupport::EntryOfKind(DEVICE_KIND_SATA_RAID), result);
    case Kind::Nvme:
        return ModelTestSupport::Populate<NvmeController>(
            ModelTestSupport::EntryOfKind(DEVICE_KIND_NVME_RAID), result);
    default:
        return ModelTestSupport::Populate<SpanningHOXController>(
            ModelTestSupport::EntryOfKind(DEVICE_KIND_HOX), result);
    }
}

class PopulationFaultTest : public ModelTest, public testing::WithParamInterface<Kind> {
protected:
    // The requests a clean population of the server's controller sends.
    std::vector<Sent> cleanPopulation(Kind kind) {
        // The device table is made before recording starts, so the list holds the requests of the
        // population and not those of the enumeration.
        Sim::Presets::BuildMixedServer(machine_);
        DeviceLocator::Enumerate();
        std::vector<Sent> sent = ModelTestSupport::RequestsSentBy(machine_, [&] {
            Error result;
            populateKind(kind, result);
            EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
        });
        return sent;
    }
};

TEST_P(PopulationFaultTest, EveryRequestFailedOnceLeavesNothingBehind) {
    std::vector<Sent> sent = cleanPopulation(GetParam());
    ASSERT_GT(sent.size(), 10u);
    for (int form = 0; form < 2; ++form) {
        for (const Sent& request : sent) {
            SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) +
                         (form == 0 ? " win32" : " header"));
            startCase();
            Sim::SimMachine machine;
            Sim::ScopedMachine scoped(machine);
            Sim::Presets::BuildMixedServer(machine);
            machine.InjectFault(form == 0
                                    ? Sim::Faults::Win32Error(request.kind, ERROR_NOT_READY, request.call)
                                    : Sim::Faults::HeaderLength(request.kind, 12, request.call));
            Error result;
            std::unique_ptr<Controller> controller;
            EXPECT_NO_THROW(controller = populateKind(GetParam(), result));
            ASSERT_NE(controller, nullptr);
            if (Error::IsError(result)) {
                EXPECT_TRUE(result.HasDebugInformation());
                EXPECT_EQ(controller->GetEntry(), nullptr);
            }
            controller.reset();
            EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ServerControllers, PopulationFaultTest,
                         testing::Values(Kind::Ahci, Kind::Nvme, Kind::Spanning));

} // namespace
