// The counters every case reports, from the passes it ran on a simulated
// machine that keeps no log but counts its requests and times itself:
//   requests               driver requests of one pass
//   distinct_requests      of these, the ones that differ in device, control
//                          code or input bytes: requests over distinct_requests
//                          is how often the library repeats itself
//   us_per_pass            the time of one pass
//   simulator_us_per_pass  of it, the time inside the simulated machine
//   library_us_per_request the library's own time (pass minus simulator) per request
//   share_of_driver        the library's own time over requests x 50 us, what the
//                          same requests take on a real controller
#pragma once

#include "sim/SimMachine.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace Bench {

constexpr double REAL_CONTROLLER_MICROSECONDS_PER_REQUEST = 50.0;

class PassFigures {
public:
    // Stops the machine's log: only its tally is read.
    explicit PassFigures(Sim::SimMachine& machine) : machine_(machine) { machine_.KeepLog(false); }
    ~PassFigures() { machine_.KeepLog(true); }
    PassFigures(const PassFigures&) = delete;
    PassFigures& operator=(const PassFigures&) = delete;

    void StartPass() {
        machine_.ClearLog();
        start_ = std::chrono::steady_clock::now();
    }
    void EndPass() {
        seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        last_ = machine_.Tally();
        simulatorSeconds_ += last_.secondsInside;
    }
    // Requests of the pass so far.
    std::size_t RequestsSoFar() const { return machine_.Tally().requests; }

    void Report(benchmark::State& state) const {
        double passes = static_cast<double>(state.iterations());
        double passMicroseconds = passes > 0 ? seconds_ * 1e6 / passes : 0;
        double simulatorMicroseconds = passes > 0 ? simulatorSeconds_ * 1e6 / passes : 0;
        double requests = static_cast<double>(last_.requests);
        double library = requests > 0 ? (passMicroseconds - simulatorMicroseconds) / requests : 0;
        state.counters["requests"] = requests;
        state.counters["distinct_requests"] = static_cast<double>(last_.distinct);
        state.counters["us_per_pass"] = passMicroseconds;
        state.counters["simulator_us_per_pass"] = simulatorMicroseconds;
        state.counters["library_us_per_request"] = library;
        state.counters["share_of_driver"] = library / REAL_CONTROLLER_MICROSECONDS_PER_REQUEST;
    }

private:
    Sim::SimMachine& machine_;
    std::chrono::steady_clock::time_point start_;
    double seconds_ = 0;
    double simulatorSeconds_ = 0;
    Sim::RequestTally last_;
};

} // namespace Bench
