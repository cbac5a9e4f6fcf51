// Changes one volume through the C API and shows it after each step.
#pragma once

#include "sim/SimMachine.h"

// On a redundant volume that is not the system's ("DemoMirror" when there is
// one): renames it, verifies it with repair, fails one of its member disks in
// the simulated driver, rebuilds it onto a free disk of its controller and
// deletes it, printing the volume's state after each step (long changes until
// they end) and the disks the delete gave back. Returns false when a step failed.
bool DemonstrateVolumeActions(Sim::SimMachine& machine);
