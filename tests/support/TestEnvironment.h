// Every test starts from the process state at load, with a fresh virtual clock
// installed, and leaves that state behind when it ends.
#pragma once

#include "sim/VirtualClock.h"

namespace TestSupport {

// The virtual clock of the running test.
Sim::VirtualClock& Clock();

} // namespace TestSupport
