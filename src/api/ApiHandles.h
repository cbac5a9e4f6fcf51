// The handles the C API reports for objects of its own views, registered under
// names built from the model's handles: the RAID info of a controller, the
// controller-side and disk-side ports and the phys. Each is the same in every
// call until the registry is cleared, and is kept on the model's object, so a
// search that passes the object again builds no name.
#pragma once

#include "model/Controller.h"

namespace ApiHandles {

// "RaidInfo%d" (kind Other) with the controller's handle.
DWORD RaidInfoOf(const Controller& controller);
// "Port.%d", "NVMePort.%d" or "HOXPort.%d" (kind Port) by the controller's kind,
// with the port object's handle.
DWORD ControllerPortOf(const Controller& controller, const Port& port);
// "Disk.%d" (kind Port) with the disk's handle.
DWORD DiskPortOf(const Disk& disk);
// "Port-%d" (kind Phy) with the port object's handle.
DWORD PortPhyOf(const Port& port);
// "Disk-%d" (kind Phy) with the disk's handle.
DWORD DiskPhyOf(const Disk& disk);

} // namespace ApiHandles
