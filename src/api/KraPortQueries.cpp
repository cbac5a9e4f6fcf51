#include "KraPortQueries.h"

#include "ApiHandles.h"
#include "HandleList.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "PortView.h"

#include "model/AhciPort.h"

#include <cstring>

namespace {

using Error = CConsolidatedError;

std::uint8_t byteOf(DWORD value, unsigned shift) {
    return static_cast<std::uint8_t>((value >> shift) & 0xFF);
}

// The low byte of the disk's RAID record word 20 (its target); 0 without a record.
std::uint8_t raidTargetOf(const Disk& disk) {
    CIoctlRaidDiskGroup* record = disk.GetRaidDiskGroup();
    return record == nullptr
               ? 0
               : static_cast<std::uint8_t>(record->GetWord(CIoctlRaidDiskGroup::AddressByte1) & 0xFF);
}

// Compares the whole address, not a single byte of it. If several disks share an address, the
// first in the controller's order wins.
const Disk* firstDiskAt(const Controller& controller, DWORD address) {
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        if (disk->GetAddress() == address) {
            return disk.get();
        }
    }
    return nullptr;
}

Error fillControllerSidePort(const Controller& controller, const Port& port, DWORD portHandle,
                             _KRA_PortInfo* info) {
    info->portHandle = portHandle;
    info->numPhys = 1;
    _ZUL_ScsiAddress& address = info->portAddress.scsiAddress;
    address.host = byteOf(controller.GetIndex(), 0);
    address.bus = byteOf(port.GetAddress(), 16);
    info->localDeviceType = KraDeviceTypeController;
    info->localDeviceHandle = controller.GetHandle();
    const Disk* connected = firstDiskAt(controller, port.GetAddress());
    if (connected != nullptr) {
        info->connectedToPort = ApiHandles::DiskPortOf(*connected);
    }
    if (const auto* ahci = dynamic_cast<const AhciPort*>(&port)) {
        if (ahci->GetPortDeviceMap() == nullptr) {
            return KraErrors::Make(Error::GENERAL_ERROR_INVALID_VALUE,
                                   "Port does not have a device map when expected");
        }
        if (!ahci->HasDevice()) {
            info->connectedToPort = 0;
        }
    }
    if (controller.GetKind() == ControllerKind::Spanning && connected != nullptr) {
        address.host = byteOf(connected->GetAddress2(), 24);
        address.target = raidTargetOf(*connected);
        address.lun = byteOf(connected->GetAddress(), 0);
    }
    return Error();
}

void fillDiskSidePort(const Controller& controller, const Disk& disk, DWORD portHandle, _KRA_PortInfo* info) {
    info->portHandle = portHandle;
    info->numPhys = 1;
    _ZUL_ScsiAddress& address = info->portAddress.scsiAddress;
    bool spanning = controller.GetKind() == ControllerKind::Spanning;
    // Outside the spanning case the address splits by bytes: 0x00020100 on controller 0 reads as
    // host 0, bus 2, target 1, lun 0.
    address.host = spanning ? byteOf(disk.GetAddress2(), 24) : byteOf(controller.GetIndex(), 0);
    address.bus = byteOf(disk.GetAddress(), 16);
    address.target = spanning ? raidTargetOf(disk) : byteOf(disk.GetAddress(), 8);
    address.lun = byteOf(disk.GetAddress(), 0);
    info->localDeviceType = KraDeviceTypeEndDevice;
    info->localDeviceHandle = disk.GetHandle();
    // The first reported port at the disk's address is the other end; with none, connectedToPort
    // stays 0.
    for (const std::unique_ptr<Port>& port : controller.GetPorts()) {
        if (PortView::IsReportedPort(controller, *port) && port->GetAddress() == disk.GetAddress()) {
            info->connectedToPort = ApiHandles::ControllerPortOf(controller, *port);
            break;
        }
    }
}

} // namespace

CConsolidatedError internalKraGetPortHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    static const HandleList::Texts texts = {"NULL session passed into internalKraGetPortHandles",
                                            "Buffer to fill the port handles was too small", nullptr};
    return HandleList::FillPerController(session, handleList, handleCount, texts, &PortView::PortListOf);
}

CConsolidatedError internalKraGetPortInfo(Session* session, DWORD portHandle, _KRA_PortInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraGetPortInfo");
    }
    std::memset(info, 0, sizeof *info);
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<Port>& port : controller->GetPorts()) {
            if (PortView::IsPortOfClass(*controller, *port) &&
                ApiHandles::ControllerPortOf(*controller, *port) == portHandle) {
                return fillControllerSidePort(*controller, *port, portHandle, info);
            }
        }
        for (const std::unique_ptr<Disk>& disk : controller->GetDisks()) {
            if (ApiHandles::DiskPortOf(*disk) == portHandle) {
                fillDiskSidePort(*controller, *disk, portHandle, info);
                return Error();
            }
        }
    }
    return KraErrors::InvalidHandle("internalKraGetPortInfo", portHandle);
}

_KRA_Error KraGetPortHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetPortHandles(session, handleList, handleCount);
    });
}

_KRA_Error KraGetPortInfo(DWORD sessionId, DWORD portHandle, _KRA_PortInfo* info) {
    return RunKraFrame(sessionId,
                       [&](Session* session) { return internalKraGetPortInfo(session, portHandle, info); });
}
