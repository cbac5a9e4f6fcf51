// What the example does to the simulated machine's drivers behind the library's back.
#pragma once

#include <string>

namespace Sim {
class SimMachine;
}

// The simulated RAID driver that holds the member disk with the serial number
// (compared without padding) fails it; false when no driver of the machine has it.
bool FailSimulatedMemberDisk(Sim::SimMachine& machine, const std::string& serial);
