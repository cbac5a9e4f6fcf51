// The C API's view of the connections between a controller and its disks: the
// port list with a controller-side entry per reported port object and a
// disk-side entry per disk seen on it, which the port and phy queries share.
#pragma once

#include "model/Controller.h"

#include "ioctl/CIoctl.h"

#include <vector>

namespace PortView {

// A disk the port list shows: a packet-interface AHCI disk, an NVMe disk of an
// NVMe controller, a spanning disk of a spanning controller, or any disk whose
// RAID record's state flags have bit 0x10.
bool QualifiesForPortList(const Controller& controller, const Disk& disk);
// A port object of the controller's class that the port list reports: on a
// SATA controller only an AHCI port with a device map.
bool IsReportedPort(const Controller& controller, const Port& port);
// A port object of the controller's class (whether reported or not).
bool IsPortOfClass(const Controller& controller, const Port& port);
// The controller's entries of the port list, in list order.
std::vector<DWORD> PortListOf(const Controller& controller);
// A disk with a phy of its own: an AHCI disk of a SATA controller, an NVMe disk
// of an NVMe controller, a spanning disk of a spanning controller.
bool HasPhy(const Controller& controller, const Disk& disk);
// The request's reply can be read: it was sent and passes its checks.
bool Readable(CIoctl* request);

} // namespace PortView
