#include "KraPhyQueries.h"

#include "ApiHandles.h"
#include "HandleList.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "PortView.h"

#include "model/AhciController.h"
#include "model/AhciDisk.h"
#include "model/AhciPort.h"
#include "model/NvmeDisk.h"
#include "platform/ByteOrder.h"

#include <cstring>

namespace {

using Error = CConsolidatedError;

// Bits of the AHCI port's command and status register (PxCMD).
constexpr unsigned PXCMD_PORT_MULTIPLIER = 17, PXCMD_HOT_PLUG = 18, PXCMD_COLD_PRESENCE = 20,
                   PXCMD_EXTERNAL = 21;
// The controller's AHCI capabilities register: mechanical presence switches.
constexpr unsigned CAP_INTERLOCK = 28;

std::uint32_t bitOf(std::uint32_t word, unsigned bit) {
    return (word >> bit) & 1u;
}

// SATA link speeds of the miniport: 1, 2 and 3 as they are, 4 (16 Gb/s) is 7.
std::uint32_t sataSpeedCode(std::uint16_t speed) {
    switch (speed) {
    case 1:
    case 2:
    case 3:
        return speed;
    case 4:
        return KraPhySpeed16_0Gbps;
    default:
        return KraPhySpeedUnknown;
    }
}

// PCIe generations 1 to 4 of a link word.
std::uint32_t pcieSpeedCode(std::uint16_t speed) {
    switch (speed) {
    case 1:
        return KraPhySpeedPcieGen1;
    case 2:
        return KraPhySpeedPcieGen2;
    case 3:
        return KraPhySpeedPcieGen3;
    case 4:
        return KraPhySpeedPcieGen4;
    default:
        return KraPhySpeedUnknown;
    }
}

std::vector<DWORD> phyListOf(const Controller& controller) {
    std::vector<DWORD> entries;
    // Ports come before disks in the list, and controllers of other kinds contribute disks only.
    if (controller.GetKind() == ControllerKind::Ahci) {
        for (const std::unique_ptr<Port>& port : controller.GetPorts()) {
            entries.push_back(ApiHandles::PortPhyOf(*port));
        }
    }
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        // HasPhy decides which disks count; internalKraGetPhyInfo applies the same test, so both
        // must keep using it.
        if (PortView::HasPhy(controller, *disk)) {
            entries.push_back(ApiHandles::DiskPhyOf(*disk));
        }
    }
    return entries;
}

// The command-and-status flags and the speeds of an AHCI port. Values whose
// request could not be read stay 0.
void takePortLink(const AhciPort& port, _KRA_PhyInfo* info) {
    CIoctlMpGetPortCapabilities* capabilities = port.GetPortCapabilities();
    if (PortView::Readable(capabilities)) {
        std::uint32_t command =
            Platform::ReadLe32(reinterpret_cast<const BYTE*>(capabilities->GetPortCapabilities()));
        info->isExternal = bitOf(command, PXCMD_EXTERNAL);
        info->hotPlugCap = bitOf(command, PXCMD_HOT_PLUG);
        info->hasColdPresenceDetection = bitOf(command, PXCMD_COLD_PRESENCE);
        info->hasPortMultiplierAttached = bitOf(command, PXCMD_PORT_MULTIPLIER);
    }
    CIoctlMpSpeed* speed = port.GetPortSpeed();
    if (PortView::Readable(speed)) {
        const BYTE* speeds = reinterpret_cast<const BYTE*>(speed->GetSpeed());
        info->maxHWLinkSpeed = sataSpeedCode(Platform::ReadLe16(speeds + 4));
        info->maxLinkSpeed = sataSpeedCode(Platform::ReadLe16(speeds));
        info->negotiatedLinkSpeed = info->maxLinkSpeed;
    }
}

void fillPhyInfoFromAhciPort(const AhciController& controller, const Port& port, _KRA_PhyInfo* info) {
    // The port number is the third byte from the bottom of the address: 0x01020000 gives 2.
    std::uint8_t number = static_cast<std::uint8_t>((port.GetAddress() >> 16) & 0xFF);
    info->phyNumber = number;
    info->phyAddress.scsiAddress.bus = number;
    info->protocol = KraPhyProtocolSata;
    info->deviceType = KraDeviceTypeController;
    info->deviceHandle = controller.GetHandle();
    info->controllerHandle = controller.GetHandle();
    info->minHWLinkSpeed = KraPhySpeed1_5Gbps;
    info->minLinkSpeed = KraPhySpeed1_5Gbps;
    const auto* ahci = dynamic_cast<const AhciPort*>(&port);
    // A port without a device map is reported as not populated, with associatedPort 0; its link
    // values are still read below.
    if (ahci != nullptr && ahci->GetPortDeviceMap() != nullptr) {
        info->associatedPort = ApiHandles::ControllerPortOf(controller, port);
        info->isPopulated = 1;
    }
    if (ahci != nullptr) {
        takePortLink(*ahci, info);
    }
    // Interlock is a capability of the whole controller, so all its ports report the same bit.
    CIoctlMpGetAhciInfo* ahciInfo = controller.GetAhciInfo();
    if (PortView::Readable(ahciInfo)) {
        info->hasInterLock = bitOf(Platform::ReadLe32(ahciInfo->GetAhciInfo()), CAP_INTERLOCK);
    }
}

void fillDiskPhyCommon(const Controller& controller, const Disk& disk, _KRA_PhyInfo* info) {
    info->phyAddress.scsiAddress.bus = static_cast<std::uint8_t>((disk.GetAddress() >> 16) & 0xFF);
    // Fixed at 0; the port's number is in the address's bus byte instead.
    info->phyNumber = 0;
    info->associatedPort = ApiHandles::DiskPortOf(disk);
    info->isPopulated = 1;
    info->deviceType = KraDeviceTypeEndDevice;
    info->deviceHandle = disk.GetHandle();
    info->controllerHandle = controller.GetHandle();
}

Error fillPhyInfofromAhciDisks(const Controller& controller, const Disk& disk, _KRA_PhyInfo* info) {
    fillDiskPhyCommon(controller, disk, info);
    info->protocol = KraPhyProtocolSata;
    info->minHWLinkSpeed = KraPhySpeed1_5Gbps;
    info->minLinkSpeed = KraPhySpeed1_5Gbps;
    for (const std::unique_ptr<Port>& port : controller.GetPorts()) {
        // A disk and its port are matched by their equal packed addresses.
        if (port->GetAddress() != disk.GetAddress()) {
            continue;
        }
        const auto* ahci = dynamic_cast<const AhciPort*>(port.get());
        // Ends the search: the first port with the address decides, and one lacking either request
        // leads to the debug note below.
        if (ahci == nullptr || ahci->GetPortCapabilities() == nullptr || ahci->GetPortSpeed() == nullptr) {
            break;
        }
        // A scratch record, because takePortLink also sets the cold presence and port multiplier
        // flags, which are not passed on for a disk phy.
        _KRA_PhyInfo link{};
        takePortLink(*ahci, &link);
        info->isExternal = link.isExternal;
        info->hotPlugCap = link.hotPlugCap;
        info->maxHWLinkSpeed = link.maxHWLinkSpeed;
        info->maxLinkSpeed = link.maxLinkSpeed;
        info->negotiatedLinkSpeed = link.negotiatedLinkSpeed;
        return Error();
    }
    // No error code is set, only a debug note, and the fields filled so far stay in the record.
    Error error;
    error.AddDebugInformation("Could not get port for the disk in  fillPhyInfofromAhciDisks");
    return error;
}

// Serves NVMe and spanning disks alike: protocol is Nvme for both and the hardware maximum is a
// fixed PCIe generation 4. Link capabilities are read from a spanning disk only, so other disks
// leave negotiated speed and width 0.
void fillPhyInfoFromNvmeDisk(const Controller& controller, const Disk& disk, _KRA_PhyInfo* info) {
    fillDiskPhyCommon(controller, disk, info);
    info->protocol = KraPhyProtocolNvme;
    info->isExternal = 0;
    info->maxHWLinkSpeed = KraPhySpeedPcieGen4;
    const auto* hox = dynamic_cast<const HoxDisk*>(&disk);
    if (hox == nullptr || !PortView::Readable(hox->GetLinkCapabilities())) {
        return;
    }
    const BYTE* link = reinterpret_cast<const BYTE*>(hox->GetLinkCapabilities()->GetLinkCapabilities());
    // The first word holds the generation, the second the lane width: bytes 03 00 04 00 give
    // KraPhySpeedPcieGen3 and a width of 4.
    info->negotiatedLinkSpeed = pcieSpeedCode(Platform::ReadLe16(link));
    info->linkWidth = Platform::ReadLe16(link + 2);
}

} // namespace

CConsolidatedError internalKraGetPhyHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    static const HandleList::Texts texts = {"NULL session passed into internalKraGetPhyHandles",
                                            "Buffer to fill the phy handles was too small", nullptr};
    return HandleList::FillPerController(session, handleList, handleCount, texts, &phyListOf);
}

CConsolidatedError internalKraGetPhyInfo(Session* session, DWORD phyHandle, _KRA_PhyInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraGetPhyInfo");
    }
    std::memset(info, 0, sizeof *info);
    info->phyHandle = phyHandle;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        if (const auto* ahci = dynamic_cast<const AhciController*>(controller.get())) {
            for (const std::unique_ptr<Port>& port : controller->GetPorts()) {
                if (ApiHandles::PortPhyOf(*port) == phyHandle) {
                    fillPhyInfoFromAhciPort(*ahci, *port, info);
                    return Error();
                }
            }
        }
        for (const std::unique_ptr<Disk>& disk : controller->GetDisks()) {
            if (!PortView::HasPhy(*controller, *disk) || ApiHandles::DiskPhyOf(*disk) != phyHandle) {
                continue;
            }
            if (controller->GetKind() == ControllerKind::Ahci) {
                return fillPhyInfofromAhciDisks(*controller, *disk, info);
            }
            fillPhyInfoFromNvmeDisk(*controller, *disk, info);
            return Error();
        }
    }
    std::memset(info, 0, sizeof *info);
    return KraErrors::InvalidHandle("internalKraGetPhyInfo", phyHandle);
}

_KRA_Error KraGetPhyHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetPhyHandles(session, handleList, handleCount);
    });
}

_KRA_Error KraGetPhyInfo(DWORD sessionId, DWORD phyHandle, _KRA_PhyInfo* info) {
    return RunKraFrame(sessionId,
                       [&](Session* session) { return internalKraGetPhyInfo(session, phyHandle, info); });
}
