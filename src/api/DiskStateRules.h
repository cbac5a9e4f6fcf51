// The state and usage rules of a disk as the C API reports them and as its
// actions read them (kraDiskState, kraDiskUsage).
#pragma once

#include "KraEndDeviceInfo.h"

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <cstdint>

// The usage of a RAID disk record's usage code: 0 member, 2 pass-through,
// 3 offline array, 4 spare, 5 journaling; any other code is unknown.
std::uint32_t DiskUsageOfCode(DWORD usageCode);
// The states (shown, and read by the actions) of the record's state flags:
// the first rule that holds decides.
struct DiskStates {
    std::uint32_t state;
    std::uint32_t kraDiskState;
};
DiskStates DiskStatesOfFlags(DWORD stateFlags);

// Sets state and kraDiskState from the disk's record, with the rules for the
// members of recovery volumes. A null disk or one without a RAID record:
// 0xA0000006 "Invalid Disk Handle passed in KraGetDiskState"; otherwise the
// result of reading the controller info of the disk's owner.
CConsolidatedError KraGetDiskState(Session* session, const Disk* disk, _KRA_EndDeviceInfo* info);
// The usage of the disk's record; without one 0xA0000006 "Disk handle passed
// is null in KraGetDiskUsage".
CConsolidatedError KraGetDiskUsage(const Disk* disk, std::uint32_t* usage);

// Sets isMasterDisk: the disk is the member that the first volume of its array
// names as its master (device configuration word 49), found among the array's
// member records under the controller's device lock.
CConsolidatedError getArrayOfDisk(Session* session, const Disk& disk, std::uint32_t* isMasterDisk);

// A pass-through disk, or a missing member, of a controller that has a
// recovery volume mounted read-only becomes a read-only-mount usage when its
// counterpart is found among the controller's SATA disks.
CConsolidatedError refineDiskUsageForReadOnlyMount(Session* session, const Controller& controller,
                                                   const Disk& disk, _KRA_EndDeviceInfo* info);
