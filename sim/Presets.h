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

// A server: a SATA RAID controller of nine ports (the workstation's four disks
// and four free ones on ports 5 to 8, each with its RAID disk record: a RAID 1
// volume on the disks of ports 0 and 1, the disk of port 2 a spare, the locked
// disk on port 4, healthy pass-through disks on ports 5 to 8), an NVMe RAID
// controller (two disks with a RAID 0 volume and two free pass-through disks)
// and a spanning virtual-RAID controller (two disks). The spanning one comes
// first in the device tree, so the locator's ordering shows.
inline constexpr std::size_t SERVER_SATA_PORTS = 9;
inline constexpr const char* SERVER_FREE_SATA_DISKS[] = {"QH1000B0005", "QH1000B0006", "QH1000B0007",
                                                         "QH1000B0008"};
inline constexpr const char* SERVER_FREE_NVME_DISKS[] = {"QN1000M0203", "QN1000M0204"};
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
    // The free disks (SATA ports 5 to 8, the NVMe disks 2 and 3); sweeps that
    // repeat whole discoveries may leave them out, as they only add more of the
    // same requests.
    bool freeDisks = true;
};
// The physical drives 0 and 1 stand for the SATA and the NVMe volume: their
// serial numbers are the volumes' serial numbers and their write cache is the
// array's.
MixedServer BuildMixedServer(SimMachine& machine, const MixedServerOptions& options = {});

// The physical drive "\\.\PhysicalDrive<number>" of the machine, or null.
std::shared_ptr<PhysicalDrive> PhysicalDriveOf(SimMachine& machine, unsigned number);
// Makes the drive the operating system's disk of the array's first volume: it
// reports the volume's serial number, and a change of its write cache reaches
// the array's record as the RAID driver would pass it on.
void StandForVolume(SimMachine& machine, unsigned number, const std::shared_ptr<RaidConfigStore>& store,
                    unsigned array);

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

// A machine for volume changes: a SATA RAID controller whose six ports hold
// 480 GB disks with RAID records, a RAID 5 system volume on the disks of ports
// 0 to 2 and the others free; and an NVMe RAID controller (up to 32 disks per
// array) with a RAID 5 volume over its first nvmeMembers drives and nvmeFree
// free drives of the same size.
inline constexpr char MODIFY_SATA_VOLUME[] = "SataParity";
inline constexpr char MODIFY_NVME_VOLUME[] = "NvmeParity";
struct ModificationServer {
    BuiltController sata;
    BuiltController nvme;
};
ModificationServer BuildModificationServer(SimMachine& machine, unsigned nvmeMembers = 4,
                                           unsigned nvmeFree = 2);

// By name: "workstation", "server", "server-duplicate-names" (the server with
// two volumes of one name), "empty" (no devices at all), "crowded" or "large".
// False for an unknown name.
bool BuildByName(const std::string& name, SimMachine& machine);
std::vector<std::string> Names();

} // namespace Sim::Presets
