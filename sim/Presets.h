// Named simulated machines.
#pragma once

#include "MachineBuilder.h"

namespace Sim::Presets {

// Passwords of the locked disk of the SATA workstation.
inline constexpr char LOCKED_DISK_USER_PASSWORD[] = "user-pass-0004";
inline constexpr char LOCKED_DISK_MASTER_PASSWORD[] = "master-pass-0004";

// A SATA RAID controller as a workstation has it: six ports (0 to 5), disks on
// ports 0, 1, 2 and 4 (the one on port 4 password-locked), current driver and
// option ROM 15.2, one physical drive per disk (0 to 3).
SimController SataWorkstationController();

struct SataWorkstation {
    BuiltController controller;
    std::vector<std::shared_ptr<PhysicalDrive>> physicalDrives;
};

SataWorkstation BuildSataWorkstation(SimMachine& machine);

// A server: a SATA RAID controller (four disks), an NVMe RAID controller and a
// spanning virtual-RAID controller. The spanning one comes first in the device
// tree, so the locator's ordering shows.
struct MixedServer {
    BuiltController spanning;
    BuiltController sata;
    BuiltController nvme;
};
MixedServer BuildMixedServer(SimMachine& machine);

// More supported SATA RAID controllers than the device table holds (53).
constexpr unsigned CROWDED_CONTROLLERS = 53;
std::vector<BuiltController> BuildCrowdedMachine(SimMachine& machine);

// By name: "workstation", "server", "empty" (no devices at all) or "crowded".
// False for an unknown name.
bool BuildByName(const std::string& name, SimMachine& machine);
std::vector<std::string> Names();

} // namespace Sim::Presets
