#include "PortView.h"

#include "ApiHandles.h"
#include "IdentifyView.h"

#include "model/AhciDisk.h"
#include "model/AhciPort.h"
#include "model/NvmeDisk.h"

#include <typeinfo>

namespace PortView {

namespace {

constexpr DWORD STATE_FLAG_LISTED = 0x10;

bool isPacketDevice(const AhciDisk& disk) {
    return IdentifyView(disk).IsPacketDevice();
}

// The object is of the class or derived from it. The exact class is tested
// first: searches ask this of every object they pass.
template <typename Class, typename Object> bool isOf(const Object& object) {
    return typeid(object) == typeid(Class) || dynamic_cast<const Class*>(&object) != nullptr;
}

// The object is of the class that goes with the controller's kind.
template <typename Sata, typename Nvme, typename Spanning, typename Object>
bool isOfControllerClass(const Controller& controller, const Object& object) {
    switch (controller.GetKind()) {
    case ControllerKind::Ahci:
        return isOf<Sata>(object);
    case ControllerKind::Nvme:
        return isOf<Nvme>(object);
    case ControllerKind::Spanning:
        return isOf<Spanning>(object);
    }
    return false;
}

} // namespace

bool Readable(CIoctl* request) {
    return request != nullptr && CConsolidatedError::IsSuccessful(request->Verify());
}

bool QualifiesForPortList(const Controller& controller, const Disk& disk) {
    if (const auto* ahci = dynamic_cast<const AhciDisk*>(&disk); ahci != nullptr && isPacketDevice(*ahci)) {
        return true;
    }
    if (controller.GetKind() == ControllerKind::Nvme && dynamic_cast<const NvmeDisk*>(&disk) != nullptr) {
        return true;
    }
    if (controller.GetKind() == ControllerKind::Spanning && dynamic_cast<const HoxDisk*>(&disk) != nullptr) {
        return true;
    }
    return disk.GetRaidDiskGroup() != nullptr &&
           (disk.GetRaidDiskGroup()->GetDiskStateFlags() & STATE_FLAG_LISTED) != 0;
}

bool HasPhy(const Controller& controller, const Disk& disk) {
    return isOfControllerClass<AhciDisk, NvmeDisk, HoxDisk>(controller, disk);
}

bool IsPortOfClass(const Controller& controller, const Port& port) {
    return isOfControllerClass<AhciPort, NvmePort, HoxPort>(controller, port);
}

bool IsReportedPort(const Controller& controller, const Port& port) {
    if (!IsPortOfClass(controller, port)) {
        return false;
    }
    // A port that is not an AHCI port casts to null here and is reported without a device map
    // test.
    const auto* ahci = dynamic_cast<const AhciPort*>(&port);
    return ahci == nullptr || ahci->GetPortDeviceMap() != nullptr;
}

std::vector<DWORD> PortListOf(const Controller& controller) {
    std::vector<DWORD> entries;
    // Counts on across the ports instead of restarting: with spanning disks stored in the order 1,
    // 0, the first port's walk takes 0 and the second port's takes 1, so no disk is listed twice.
    DWORD nextOrdinal = 0;
    for (const std::unique_ptr<Port>& port : controller.GetPorts()) {
        if (IsReportedPort(controller, *port)) {
            entries.push_back(ApiHandles::ControllerPortOf(controller, *port));
        }
        // The disks are walked even when the port was not reported, so a SATA port without a
        // device map still contributes the qualifying disks at its address.
        for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
            if (!QualifiesForPortList(controller, *disk)) {
                continue;
            }
            // Spanning disks follow the ports by ascending RAID ordinal; the
            // others sit at their port's address.
            if (controller.GetKind() == ControllerKind::Spanning) {
                if (disk->GetOrdinal() != nextOrdinal) {
                    continue;
                }
                ++nextOrdinal;
            } else if (disk->GetAddress() != port->GetAddress()) {
                continue;
            }
            entries.push_back(ApiHandles::DiskPortOf(*disk));
        }
    }
    return entries;
}

} // namespace PortView
