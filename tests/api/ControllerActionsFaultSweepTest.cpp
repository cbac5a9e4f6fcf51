// Phy locate, read patrol and the array write cache on the mixed server with
// each of their requests failed in turn, in each way a driver can fail one:
// every run ends with an error or with the change made (never a success that
// changed nothing), the device events free and every drive closed again. The
// requests of the action's own session population, which every action shares,
// are sampled for phy locate only (every sixth, each in one of the ways in
// turn); AddressSanitizer finds leaks.
#include "ControllerActionFixture.h"

#include "api/actions/ArrayActions.h"
#include "api/actions/ControllerActions.h"
#include "api/actions/PhyActions.h"
#include "api/actions/RescanAction.h"
#include "model/ModelTestMachine.h"
#include "model/PopulationMutex.h"

#include <functional>
#include <mutex>

namespace {

using namespace ControllerActionSupport;
using Sent = ModelTestSupport::SentRequest;

using ModelTestSupport::DriverFaultKinds;
using ModelTestSupport::FaultKind;

// The phy of the SATA controller's first disk, found without the end-device
// query (which runs the middleware's discovery on every call).
DWORD firstSataDiskPhy() {
    DWORD controller = ControllerOfType(KraControllerTypeAhci).controllerHandle;
    return OnSession([&](DWORD session) {
        for (DWORD handle : HandlesOf(KraGetPhyHandles, session)) {
            _KRA_PhyInfo info{};
            EXPECT_KRA_OK(KraGetPhyInfo(session, handle, &info));
            if (info.controllerHandle == controller && info.deviceType == KraDeviceTypeEndDevice) {
                return handle;
            }
        }
        return DWORD{0};
    });
}

struct SweptAction {
    const char* name;
    // Finds the action's target through the C API (the same queries in every run).
    std::function<DWORD()> target;
    std::function<_KRA_Error(DWORD)> act;
    // Whether the change the action makes is there.
    std::function<bool(Sim::Presets::MixedServer&, Sim::SimMachine&)> changed;
    bool sweepPopulation;
};

const std::vector<SweptAction>& sweptActions() {
    static const std::vector<SweptAction> actions = {
        {"phy locate", [] { return firstSataDiskPhy(); }, [](DWORD phy) { return KraPhyLocate(phy, 0); },
         [](Sim::Presets::MixedServer& server, Sim::SimMachine&) {
             unsigned ordinal = Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 0);
             return server.sata.raidConfig->DiskWords(ordinal)[Sim::RaidGroups::Disk::LED_STATE] == 1;
         },
         true},
        {"read patrol", [] { return ControllerOfType(KraControllerTypeAhci).controllerHandle; },
         [](DWORD controller) { return KraReadPatrolSetState(controller, 1); },
         [](Sim::Presets::MixedServer& server, Sim::SimMachine&) {
             return server.sata.raidConfig->ControllerWords()[Sim::ControllerPolicyWords::READ_PATROL] == 1;
         },
         false},
        {"array write cache",
         [] { return ArrayOf(ControllerOfType(KraControllerTypeNvme).controllerHandle).arrayHandle; },
         [](DWORD array) { return KraArraySetWriteCacheState(array, 1); },
         [](Sim::Presets::MixedServer&, Sim::SimMachine& machine) {
             return Sim::Presets::PhysicalDriveOf(machine, 1)->cache.writeCache;
         },
         false},
    };
    return actions;
}

struct ActionRun {
    KraResult result;
    bool thrown = false;
    bool changed = false;
    bool eventsFree = false;
    bool drivesClosed = false;
    std::vector<std::string> violations;
    std::vector<Sent> sent;
};

// One action on a fresh server, with the fault (if any) injected after its
// target was found.
ActionRun runAction(const SweptAction& action, const Sim::Fault* fault) {
    Platform::ResetProcessState();
    Platform::InstallClock(&TestSupport::Clock());
    ActionRun run;
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
    EXPECT_TRUE(Take(KraInitialize()).Succeeded());
    DWORD target = action.target();
    if (fault != nullptr) {
        machine.InjectFault(*fault);
    }
    run.sent = ModelTestSupport::RequestsSentBy(machine, [&] {
        try {
            run.result = Take(action.act(target));
        } catch (const CConsolidatedError&) {
            run.thrown = true;
        }
    });
    machine.ClearFaults();
    run.changed = action.changed(server, machine);
    run.eventsFree = DeviceEventsFree();
    run.drivesClosed = true;
    for (unsigned number = 0; number < 4; ++number) {
        run.drivesClosed = run.drivesClosed &&
                           machine.OpenHandles(Sim::Presets::PhysicalDriveOf(machine, number)->Path()) == 0;
    }
    run.violations = machine.Violations();
    EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    Platform::ResetProcessState();
    Platform::InstallClock(&TestSupport::Clock());
    return run;
}

// The number of requests the temporary session population of an action's frame
// sends on the server once the device table and the dictionaries are read (as
// the target's queries leave them): a rescan sends nothing else to a device.
std::size_t populationRequests() {
    Platform::ResetProcessState();
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::BuildMixedServer(machine);
    EXPECT_TRUE(Take(KraInitialize()).Succeeded());
    ControllerOfType(KraControllerTypeAhci);
    std::size_t count =
        ModelTestSupport::RequestsSentBy(machine, [] { EXPECT_TRUE(Take(KraRescan()).Succeeded()); }).size();
    EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    Platform::ResetProcessState();
    Platform::InstallClock(&TestSupport::Clock());
    return count;
}

// Positions of the population swept for phy locate: a sample, as the session
// open's own sweep covers every one of them.
constexpr std::size_t POPULATION_SAMPLE_STEP = 6;

TEST(ControllerActionsFaultSweep, EveryFailedRequestGivesAnErrorOrTheChangeAndFreesTheDevice) {
    const std::size_t population = populationRequests();
    std::size_t runs = 0;
    ASSERT_GT(population, 10u);
    for (const SweptAction& action : sweptActions()) {
        SCOPED_TRACE(action.name);
        ActionRun clean = runAction(action, nullptr);
        ASSERT_TRUE(clean.result.Succeeded())
            << std::hex << clean.result.errorCode << " " << clean.result.debug;
        ASSERT_TRUE(clean.changed);
        ASSERT_GT(clean.sent.size(), population);
        for (std::size_t position = 0; position < clean.sent.size(); ++position) {
            if (position < population &&
                (!action.sweepPopulation || position % POPULATION_SAMPLE_STEP != 0)) {
                continue;
            }
            const Sent& request = clean.sent[position];
            const std::vector<FaultKind>& kinds = DriverFaultKinds();
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                // A sampled population request is failed in one way, the ways taken in turn.
                if (position < population && k != (position / POPULATION_SAMPLE_STEP) % kinds.size()) {
                    continue;
                }
                const FaultKind& kind = kinds[k];
                ++runs;
                SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) + " " + kind.name);
                Sim::Fault fault = kind.make(request);
                ActionRun faulted = runAction(action, &fault);
                bool failed = faulted.thrown || !faulted.result.Succeeded();
                EXPECT_TRUE(failed || faulted.changed) << "success without the change";
                EXPECT_TRUE(faulted.eventsFree);
                EXPECT_TRUE(faulted.drivesClosed);
                EXPECT_EQ(faulted.violations, std::vector<std::string>{});
                std::unique_lock<std::mutex> probe(Model::PopulationMutex(), std::try_to_lock);
                EXPECT_TRUE(probe.owns_lock());
            }
        }
    }
    // Every action's own requests were failed in every way.
    EXPECT_GT(runs, 200u);
}

} // namespace
