// The cost of the library itself on the system info, a session open and every
// handle list and info query of the C API that follows it (controllers, RAID
// infos and levels, ports, phys, arrays, volumes, end devices, storage filter),
// against a simulated driver that answers at once. Each case reports the
// counters of PassFigures.h and
//   open_requests   of the requests, those of the system info's discovery and
//                   of the session open
// The "large" case has four times the objects of "large/4", to show how the
// cost grows.
//
//   axodata-bench [--benchmark_filter=...] [--benchmark_min_time=...]

#include "PassFigures.h"

#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraSystemQueries.h"
#include "api/KraVolumeQueries.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"
#include "sim/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

bool ok(_KRA_Error record) {
    bool succeeded = record.errorType == 0;
    CleanupKraError(&record);
    return succeeded;
}

std::vector<DWORD> list(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session) {
    std::vector<DWORD> handles(1024);
    DWORD count = static_cast<DWORD>(handles.size());
    if (!ok(function(session, handles.data(), &count))) {
        return {};
    }
    handles.resize(count);
    return handles;
}

// Every list and info query of the picture on the session; false on a failure.
bool queryEverything(DWORD session) {
    bool all = true;
    for (DWORD handle : list(KraGetControllerHandles, session)) {
        _KRA_ControllerInfo info;
        all &= ok(KraGetControllerInfo(session, handle, &info));
    }
    static const std::uint32_t levels[] = {Raid0, Raid1, Raid10, Raid5, RaidMebo, RaidSDR0};
    for (DWORD handle : list(KraGetRaidInfoHandles, session)) {
        _KRA_RaidInfo info;
        all &= ok(KraGetRaidInfo(session, handle, &info));
        for (std::uint32_t level : levels) {
            _KRA_RaidLevelInfo levelInfo;
            all &= ok(KraGetRaidLevelInfo(session, handle, static_cast<_KRA_RaidLevel>(level), &levelInfo));
        }
    }
    for (DWORD handle : list(KraGetPortHandles, session)) {
        _KRA_PortInfo info;
        all &= ok(KraGetPortInfo(session, handle, &info));
    }
    for (DWORD handle : list(KraGetPhyHandles, session)) {
        _KRA_PhyInfo info;
        all &= ok(KraGetPhyInfo(session, handle, &info));
    }
    for (DWORD handle : list(KraGetArrayHandles, session)) {
        _KRA_ArrayInfo info;
        all &= ok(KraGetArrayInfo(session, handle, &info));
    }
    for (DWORD handle : list(KraGetVolumeHandles, session)) {
        _KRA_VolumeInfo info;
        all &= ok(KraGetVolumeInfo(session, handle, &info));
    }
    for (DWORD handle : list(KraGetEndDeviceHandles, session)) {
        _KRA_EndDeviceInfo info;
        all &= ok(KraGetEndDeviceInfo(session, handle, &info));
    }
    _KRA_StorageFilterInfo filter;
    all &= ok(KraGetStorageFilterInfo(&filter));
    return all;
}

void runPasses(benchmark::State& state, const std::function<void(Sim::SimMachine&)>& build) {
    Platform::ResetProcessState();
    Sim::VirtualClock clock;
    Platform::InstallClock(&clock);
    Sim::SimMachine machine;
    build(machine);
    Sim::ScopedMachine scoped(machine);

    Bench::PassFigures figures(machine);
    std::size_t openRequests = 0;
    for (auto _ : state) {
        figures.StartPass();
        // The system info runs a discovery of its own, before the session.
        _KRA_SystemInfo systemInfo{};
        bool described = ok(KraGetSystemInfo(&systemInfo));
        ok(KraInitialize());
        DWORD session = 0;
        bool opened = ok(KraSessionOpen(&session));
        openRequests = figures.RequestsSoFar();
        bool answered = described && opened && queryEverything(session);
        ok(KraSessionClose(session));
        // Every pass starts as the first: the dictionary cache and the handles go.
        ok(KraFinalize());
        figures.EndPass();
        if (!answered) {
            state.SkipWithError("a C API call failed");
            break;
        }
    }
    figures.Report(state);
    state.counters["open_requests"] = static_cast<double>(openRequests);
    Platform::ResetProcessState();
}

void BM_MixedServer(benchmark::State& state) {
    runPasses(state, [](Sim::SimMachine& machine) { Sim::Presets::BuildMixedServer(machine); });
}

void BM_LargeQuarter(benchmark::State& state) {
    runPasses(state, [](Sim::SimMachine& machine) {
        Sim::Presets::BuildLargeMachine(machine, Sim::Presets::LARGE_SATA_CONTROLLERS / 4,
                                        Sim::Presets::LARGE_NVME_DISKS / 4);
    });
}

void BM_Large(benchmark::State& state) {
    runPasses(state, [](Sim::SimMachine& machine) { Sim::Presets::BuildLargeMachine(machine); });
}

} // namespace

BENCHMARK(BM_MixedServer)->Name("open_and_queries/server")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeQuarter)->Name("open_and_queries/large/4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large)->Name("open_and_queries/large")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
