// The cost of the facade's Load and Update on the large machine, against a
// simulated driver that answers at once, with the same counters as the C API's
// cases: requests per pass, the time of one pass, and that time over
// requests x 50 us. Each pass starts from a library initialised anew.

#include "facade/AxoDataSource.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"
#include "sim/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double realControllerMicrosecondsPerRequest = 50.0;

void runDataSource(benchmark::State& state, bool load) {
    Platform::ResetProcessState();
    Sim::VirtualClock clock;
    Platform::InstallClock(&clock);
    Sim::SimMachine machine;
    Sim::Presets::BuildLargeMachine(machine);
    Sim::ScopedMachine scoped(machine);

    double seconds = 0;
    std::size_t requests = 0;
    for (auto _ : state) {
        machine.ClearLog();
        auto start = std::chrono::steady_clock::now();
        AxoData::AxoDataSource source;
        AxoData::ResultDictionary picture;
        bool complete = load ? source.Load(picture) : source.Update(picture);
        source.Close();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!complete) {
            state.SkipWithError("the picture holds errors");
            break;
        }
        requests = machine.Log().size();
    }
    double passes = static_cast<double>(state.iterations());
    double microseconds = passes > 0 ? seconds * 1e6 / passes : 0;
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["us_per_pass"] = microseconds;
    state.counters["share_of_driver"] =
        requests > 0 ? microseconds / (static_cast<double>(requests) * realControllerMicrosecondsPerRequest) : 0;
    Platform::ResetProcessState();
}

void BM_Load(benchmark::State& state) {
    runDataSource(state, true);
}

void BM_Update(benchmark::State& state) {
    runDataSource(state, false);
}

} // namespace

BENCHMARK(BM_Load)->Name("data_source_load/large")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Name("data_source_update/large")->Unit(benchmark::kMillisecond);
