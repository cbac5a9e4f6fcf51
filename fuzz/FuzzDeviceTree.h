// The device tree of the discovery target, read from the fuzz input after the
// options byte: a node count (modulo 9), then per node a flags byte (bit 0
// present, bit 1 of the SCSI adapter setup class, bit 2 its device cannot be
// opened) and five texts (length byte and bytes): the first hardware
// identifier, the physical device object name, the manufacturer, the service
// and the description. Each node's device answers from the input.
#pragma once

#include "FuzzInput.h"

#include "sim/SimMachine.h"

#include <memory>
#include <string>
#include <vector>

namespace Fuzz {

namespace NodeFlag {
constexpr std::uint8_t Present = 0x01, ScsiAdapter = 0x02, OpenFails = 0x04;
}

inline constexpr unsigned MaxNodes = 8;

// Adds the nodes to the machine, each with a device at its path that answers
// from the input; returns the distinct device paths.
std::vector<std::string> ReadDeviceTree(FuzzInput& input, Sim::SimMachine& machine);

// Writes the machine's device tree (at most MaxNodes nodes) in the same layout.
void WriteDeviceTree(Sim::SimMachine& machine, FuzzInputWriter& writer);

// The path a node's device is opened by.
std::string DevicePathOf(const Sim::DeviceNode& node);

} // namespace Fuzz
