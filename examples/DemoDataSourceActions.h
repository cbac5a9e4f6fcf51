// Changes the server's RAID configuration through AxoDataSource::Action alone.
#pragma once

namespace Sim {
class SimMachine;
}

// Creates a RAID 1 volume from two free disks of the SATA controller, renames
// it, verifies it, sets its cache policy, lets a member fail and rebuilds it,
// marks a disk as spare and unmarks it, unlocks the locked disk with a wrong and
// then the right password, and deletes the volume; after each step it prints
// what Update shows of the volumes and disks. With withFault the driver is busy
// at the rename, so that step shows its AxoError. Returns true when every step
// did what it should.
bool DemonstrateDataSourceActions(Sim::SimMachine& machine, bool withFault);
