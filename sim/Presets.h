// Named simulated machines.
#pragma once

#include "MachineBuilder.h"

namespace Sim::Presets {

// Passwords of the locked disk of the SATA workstation.
inline constexpr char LOCKED_DISK_USER_PASSWORD[] = "user-pass-0004";
inline constexpr char LOCKED_DISK_MASTER_PASSWORD[] = "master-pass-0004";

// A SATA RAID controller as a workstation has it: six ports (0 to 5), disks on
// ports 0, 1, 2 and 4 (the one on port 4 password-locked), each with its RAID
// disk record (pass-through), current driver and option ROM 15.2, one physical
// drive per disk (0 to 3).
SimController SataWorkstationController();

struct SataWorkstation {
    BuiltController controller;
    std::vector<std::shared_ptr<PhysicalDrive>> physicalDrives;
};

SataWorkstation BuildSataWorkstation(SimMachine& machine);
// The workstation with a controller of the caller's (a variant of SataWorkstationController()).
SataWorkstation BuildSataWorkstation(SimMachine& machine, SimController controller);

// A server: a SATA RAID controller (the workstation's four disks and their
// records: a RAID 1 volume on the disks of ports 0 and 1, the disk of
// port 2 a spare), an NVMe RAID controller (two disks with a RAID 0 volume) and
// a spanning virtual-RAID controller (two disks). The spanning one comes first
// in the device tree, so the locator's ordering shows.
inline constexpr char SERVER_MIRROR_VOLUME[] = "SataMirror";
inline constexpr char SERVER_STRIPE_VOLUME[] = "NvmeStripe";
struct MixedServer {
    BuiltController spanning;
    BuiltController sata;
    BuiltController nvme;
};
struct MixedServerOptions {
    // The NVMe volume carries the SATA volume's name, as after a rename by
    // another program; the library's name check renames it.
    bool duplicateVolumeName = false;
};
MixedServer BuildMixedServer(SimMachine& machine, const MixedServerOptions& options = {});

// More supported SATA RAID controllers than the device table holds (53).
constexpr unsigned CROWDED_CONTROLLERS = 53;
std::vector<BuiltController> BuildCrowdedMachine(SimMachine& machine);

// A machine for benchmarks: SATA RAID controllers of 16 disks each (four arrays
// of four disks, one volume each: RAID 0, 10, 5 and 10) and an NVMe RAID
// controller of 32 disks (four arrays of eight, one volume each). Reading all of
// it sends thousands of requests.
constexpr unsigned LARGE_SATA_CONTROLLERS = 24;
constexpr unsigned LARGE_NVME_DISKS = 32;
struct LargeMachine {
    std::vector<BuiltController> sata;
    BuiltController nvme;
};
// Fewer controllers or NVMe disks (a multiple of 8) scale it down.
LargeMachine BuildLargeMachine(SimMachine& machine, unsigned sataControllers = LARGE_SATA_CONTROLLERS,
                               unsigned nvmeDisks = LARGE_NVME_DISKS);

// By name: "workstation", "server", "server-duplicate-names" (the server with
// two volumes of one name), "empty" (no devices at all), "crowded" or "large".
// False for an unknown name.
bool BuildByName(const std::string& name, SimMachine& machine);
std::vector<std::string> Names();

} // namespace Sim::Presets
