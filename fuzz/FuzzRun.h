// What a fuzz target runs: a scenario of the library's requests against a
// simulated machine whose devices answer from the fuzz input (FuzzInput.h).
#pragma once

#include "platform/Win32Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sim {
class SimMachine;
}

namespace Fuzz {

// What a scenario runs against.
struct Session {
    std::uint8_t options = 0;
    // The request targets: the device's path and a handle opened on it.
    std::string path;
    HANDLE device = INVALID_HANDLE_VALUE;
};

// The machine a scenario runs against.
enum class ScenarioMachine {
    // One opened device that answers every request from the input.
    OneDevice,
    // A device tree read from the input (FuzzDeviceTree.h); its devices answer
    // from the input and the scenario opens them itself.
    DeviceTree,
    // The simulated mixed server; only the requests of ActionReplyKinds()
    // answer from the input.
    ActionServer,
};

struct Scenario {
    const char* name;
    void (*run)(const Session& session);
    ScenarioMachine machine;
};

// Every scenario, in a fixed order.
const std::vector<Scenario>& Scenarios();
// Null for an unknown name.
const Scenario* FindScenario(const std::string& name);

// The kinds of request that answer from the input on the action server: the
// replies that only actions read (a drive's cache record, the unlock status).
const std::vector<std::string>& ActionReplyKinds();
// Builds the action server on the machine; returns the paths of its devices.
std::vector<std::string> BuildActionServer(Sim::SimMachine& machine);

// Runs one fuzz input from a clean process state, with a virtual clock whose
// watchdog aborts on a wait that never ends. Aborts when the run leaves a
// device handle open (beyond those the device table keeps by design).
void RunInput(const Scenario& scenario, const std::uint8_t* data, std::size_t size);

// The path of the device of the request targets.
inline constexpr char FuzzDevicePath[] = "\\\\?\\Global\\GlobalRoot\\Device\\FuzzPort0";

} // namespace Fuzz
