// The cost of the library itself on the system info, a session open and every
// handle list and info query of the C API that follows it (controllers, RAID
// infos and levels, ports, phys, arrays, volumes, end devices, storage filter), against a simulated driver that
// answers at once. Each case reports:
//   requests        driver requests sent per pass (open, queries, close)
//   open_requests   of these, the requests of the system info's discovery and
//                   of the session open
//   us_per_pass     the time of one pass
//   share_of_driver the pass's time over requests x 50 us, what the same
//                   requests take on a real controller: the library's overhead
//                   as one ratio
// The "large" case has four times the objects of "large/4", to show how the
// cost grows.
//
//   axodata-bench [--benchmark_filter=...] [--benchmark_min_time=...]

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

#include <chrono>
#include <functional>
#include <vector>

namespace {

constexpr double REAL_CONTROLLER_MICROSECONDS_PER_REQUEST = 50.0;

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

    double seconds = 0;
    std::size_t requests = 0;
    std::size_t openRequests = 0;
    for (auto _ : state) {
        machine.ClearLog();
        auto start = std::chrono::steady_clock::now();
        // The system info runs a discovery of its own, before the session.
        _KRA_SystemInfo systemInfo{};
        bool described = ok(KraGetSystemInfo(&systemInfo));
        ok(KraInitialize());
        DWORD session = 0;
        bool opened = ok(KraSessionOpen(&session));
        std::size_t afterOpen = machine.Log().size();
        bool answered = described && opened && queryEverything(session);
        ok(KraSessionClose(session));
        // Every pass starts as the first: the dictionary cache and the handles go.
        ok(KraFinalize());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!answered) {
            state.SkipWithError("a C API call failed");
            break;
        }
        requests = machine.Log().size();
        openRequests = afterOpen;
    }
    double passes = static_cast<double>(state.iterations());
    double microseconds = passes > 0 ? seconds * 1e6 / passes : 0;
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["open_requests"] = static_cast<double>(openRequests);
    state.counters["us_per_pass"] = microseconds;
    state.counters["share_of_driver"] =
        requests > 0 ? microseconds / (static_cast<double>(requests) * REAL_CONTROLLER_MICROSECONDS_PER_REQUEST) : 0;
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
