/*
 * Runs one input through one scenario: process state is reset, a virtual clock is installed, the
 * machine is built in the form the scenario names, and the handles still open after the run are
 * counted. Setup and answering devices share one FuzzInput, so the order of reads is the layout of
 * the input: options, then a device tree if there is one, then replies. A wait that reaches the
 * watchdog and a wrong handle count both abort the process.
 */
#include "FuzzRun.h"

#include "FuzzDevice.h"
#include "FuzzDeviceTree.h"

#include "locator/DeviceLocatorTable.h"
#include "platform/Clock.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/ProcessState.h"
#include "sim/SimMachine.h"
#include "sim/VirtualClock.h"

#include <cstdio>
#include <cstdlib>

namespace Fuzz {
namespace {

// Real milliseconds after which a wait without a time-out counts as one that never ends.
constexpr std::uint32_t watchdogMilliseconds = 5000;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

} // namespace

void RunInput(const Scenario& scenario, const std::uint8_t* data, std::size_t size) {
    Platform::ResetProcessState();
    Sim::VirtualClock clock(watchdogMilliseconds);
    clock.SetWatchdogHandler([] { finding("a wait never ended"); });
    Platform::InstallClock(&clock);
    {
        FuzzInput input(data, size);
        Session session;
        session.options = input.Byte();
        Sim::SimMachine machine;
        Sim::ScopedMachine installed(machine);
        std::vector<std::string> paths;
        if (scenario.machine == ScenarioMachine::DeviceTree) {
            paths = ReadDeviceTree(input, machine);
        } else if (scenario.machine == ScenarioMachine::ActionServer) {
            paths = BuildActionServer(machine);
            for (const std::string& path : paths) {
                // The argument looks up the simulated device before AddDevice runs, so the wrapper
                // holds that device and then answers at its path.
                machine.AddDevice(path,
                                  std::make_shared<PartlyFuzzedDevice>(machine.DeviceAt<Sim::SimDevice>(path),
                                                                       ActionReplyKinds(), input));
            }
        } else {
            paths.push_back(FuzzDevicePath);
            machine.AddDevice(FuzzDevicePath, std::make_shared<FuzzDevice>(input));
            session.path = FuzzDevicePath;
            session.device = createFileAPtr(FuzzDevicePath, GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OVERLAPPED, nullptr);
        }
        scenario.run(session);
        if (session.device != INVALID_HANDLE_VALUE) {
            // Closed before the count below, which would otherwise include it.
            closeHandlePtr(session.device);
        }
        // The device table keeps its entries' handles open by design; nothing else may.
        unsigned open = 0;
        for (const std::string& path : paths) {
            open += machine.OpenHandles(path);
        }
        // Fewer handles than table entries is a finding too: with three entries, both two and four
        // open handles abort.
        if (open != static_cast<unsigned>(DeviceLocator::EntryCount())) {
            finding("a device handle was left open");
        }
        Platform::ResetProcessState();
    }
    // The machine was destroyed with the scope above, while the clock was still installed.
    Platform::InstallClock(nullptr);
}

} // namespace Fuzz
