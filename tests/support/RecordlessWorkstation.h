// The workstation before its driver lists any disk: the same controller and
// disks, without RAID disk records, for tests that add records of their own.
#pragma once

#include "sim/Presets.h"

namespace TestSupport {

Sim::Presets::SataWorkstation BuildRecordlessWorkstation(Sim::SimMachine& machine);

} // namespace TestSupport
