// The cost of the facade's Load and Update on the large machine and on its
// quarter, against a simulated driver that answers at once, with the counters
// of PassFigures.h. Each pass starts from a library initialised anew.

#include "PassFigures.h"

#include "facade/AxoDataSource.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"
#include "sim/VirtualClock.h"

#include <benchmark/benchmark.h>

namespace {

void runDataSource(benchmark::State& state, bool load, unsigned sataControllers, unsigned nvmeDisks) {
    Platform::ResetProcessState();
    Sim::VirtualClock clock;
    Platform::InstallClock(&clock);
    Sim::SimMachine machine;
    Sim::Presets::BuildLargeMachine(machine, sataControllers, nvmeDisks);
    Sim::ScopedMachine scoped(machine);

    Bench::PassFigures figures(machine);
    for (auto _ : state) {
        figures.StartPass();
        AxoData::AxoDataSource source;
        AxoData::ResultDictionary picture;
        bool complete = load ? source.Load(picture) : source.Update(picture);
        source.Close();
        figures.EndPass();
        if (!complete) {
            state.SkipWithError("the picture holds errors");
            break;
        }
    }
    figures.Report(state);
    Platform::ResetProcessState();
}

using Sim::Presets::LARGE_NVME_DISKS;
using Sim::Presets::LARGE_SATA_CONTROLLERS;

void BM_Load(benchmark::State& state) {
    runDataSource(state, true, LARGE_SATA_CONTROLLERS, LARGE_NVME_DISKS);
}

void BM_Update(benchmark::State& state) {
    runDataSource(state, false, LARGE_SATA_CONTROLLERS, LARGE_NVME_DISKS);
}

void BM_LoadQuarter(benchmark::State& state) {
    runDataSource(state, true, LARGE_SATA_CONTROLLERS / 4, LARGE_NVME_DISKS / 4);
}

void BM_UpdateQuarter(benchmark::State& state) {
    runDataSource(state, false, LARGE_SATA_CONTROLLERS / 4, LARGE_NVME_DISKS / 4);
}

} // namespace

BENCHMARK(BM_LoadQuarter)->Name("data_source_load/large/4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Name("data_source_load/large")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateQuarter)->Name("data_source_update/large/4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Name("data_source_update/large")->Unit(benchmark::kMillisecond);
