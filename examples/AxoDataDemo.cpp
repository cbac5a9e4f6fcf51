// Installs a simulated machine and prints what the library finds on it: the
// device table with each entry's kind, path and lock event, and the versions of
// each controller's driver and option ROM as its controller dictionary gives them;
// then the controllers the management middleware finds, with their drives and
// the drives' current SCSI addresses; then the storage model: each controller
// with its handle, ports, disks, arrays and volumes; then the session that a
// population builds; then, through the C API alone, every controller, RAID info
// with its RAID levels, port and phy with their handles; and last a disk marked
// as spare through a disk transaction.
//
// Then the picture as the application receives it from AxoDataSource::Load.
// "server-with-fault" is the server whose driver is busy at the first array-member
// request of that Load, so the picture carries the resulting AxoError.
//
//   axodata-demo [workstation | server | empty | crowded | large | server-with-fault]     (server by default)

#include "DemoDataSourceActions.h"
#include "FacadePrinter.h"
#include "KraPrinter.h"
#include "ModelPrinter.h"
#include "SessionPrinter.h"
#include "TransactionDemo.h"

#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"
#include "api/ControllerList.h"
#include "locator/CDeviceLocatorControllerDictionary.h"
#include "locator/DeviceLocator.h"
#include "platform/ByteOrder.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <cstdio>
#include <string>

namespace {

const char* kindName(DWORD kind) {
    switch (kind) {
    case DEVICE_KIND_SATA_RAID:
        return "SATA RAID";
    case DEVICE_KIND_NVME_RAID:
        return "NVMe RAID";
    case DEVICE_KIND_HOX:
        return "spanning virtual RAID";
    default:
        return "unknown";
    }
}

const char* controllerName(std::uint16_t deviceId) {
    for (const ControllerListEntry& entry : ControllerList) {
        if (entry.deviceId == 0) {
            break;
        }
        if (entry.deviceId == deviceId) {
            return entry.name;
        }
    }
    return "Unknown Controller";
}

// A 38-byte version record keeps its four version words at bytes 6 to 13.
std::string versionText(const BYTE* record, DWORD size) {
    if (record == nullptr || size < 14) {
        return "none";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", Platform::ReadLe16(record + 6),
                  Platform::ReadLe16(record + 8), Platform::ReadLe16(record + 10),
                  Platform::ReadLe16(record + 12));
    return text;
}

void printEntry(int index, const DeviceLocatorEntry* entry) {
    std::printf("  [%d] %s\n", index, kindName(entry->kind));
    std::printf("      path (as kept)  %s\n", entry->path);
    std::printf("      lock event      %s\n", DeviceLocator::EventNameOf(entry));

    // The entry's address as the device: the request waits for the entry's event.
    CDeviceLocatorControllerDictionary dictionary(const_cast<DeviceLocatorEntry*>(entry));
    CConsolidatedError error;
    dictionary.Invoke(error);
    if (CConsolidatedError::IsError(error)) {
        std::printf("      controller dictionary: %s\n", error.ErrorMessageText().c_str());
        return;
    }
    DWORD size = 0;
    const BYTE* pci = dictionary.GetPciConfiguration(&size);
    if (pci != nullptr && size >= 4) {
        std::uint16_t deviceId = Platform::ReadLe16(pci + 2);
        std::printf("      PCI             %04X:%04X  %s\n", Platform::ReadLe16(pci), deviceId,
                    entry->kind == DEVICE_KIND_HOX ? "Quarn(R) Spanning Virtual RAID Domain"
                                                   : controllerName(deviceId));
    }
    const BYTE* driver = dictionary.GetDriverVersion(&size);
    std::printf("      driver          %s\n", versionText(driver, size).c_str());
    const BYTE* optionRom = dictionary.GetOromVersion(&size);
    std::printf("      option ROM      %s\n", versionText(optionRom, size).c_str());
}

const char* middlewareTypeName(ZUL::zul_controller_type type) {
    switch (type) {
    case ZUL::ZulControllerSataRaid:
        return "SATA RAID";
    case ZUL::ZulControllerNvmeRaid:
        return "NVMe RAID";
    case ZUL::ZulControllerSpanningRaid:
        return "spanning virtual RAID";
    default:
        return "unknown";
    }
}

// The driver's serial number without its padding.
std::string trimmedSerial(const std::string& serial) {
    std::size_t first = serial.find_first_not_of(std::string(" \0", 2));
    if (first == std::string::npos) {
        return {};
    }
    return serial.substr(first, serial.find_last_not_of(std::string(" \0", 2)) - first + 1);
}

void printMiddleware() {
    try {
        ZUL::StorageManagement management;
        management.UpdateControllers(management.GetControllers());
        const ZUL::Controllers& controllers = management.GetControllers();
        std::printf("Management middleware: %zu controllers\n", controllers.Size());
        for (const auto& [identifier, controller] : controllers.ByIdentifier()) {
            std::printf("  controller %u  %s  (%s, device %u)\n", controller->GetNumber(),
                        controller->GetName().c_str(), middlewareTypeName(controller->GetType()),
                        controller->GetDeviceHandle()->GetOrdinal());
            std::printf("      device          %s\n",
                        ZUL::PathText(controller->GetDeviceHandle()->GetDevicePath()).c_str());
            ZUL::DriveList drives = management.GetAllDrivesInfo(*controller);
            for (const std::unique_ptr<ZUL::Drive>& drive : drives) {
                const ZUL::Scsi& scsi = drive->GetScsi();
                std::printf("      drive %-20s port %u  %llu bytes  SCSI %u:%u:%u:%u\n",
                            trimmedSerial(drive->GetSerialNumber()).c_str(), drive->GetPort(),
                            static_cast<unsigned long long>(drive->GetCapacity()), scsi.host, scsi.GetBus(),
                            scsi.GetTarget(), scsi.GetLun());
            }
        }
    } catch (const ZUL::VyreException& failure) {
        std::printf("Management middleware: %s (code %u)\n", failure.what(), failure.GetCode());
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string preset = argc > 1 ? argv[1] : "server";
    const std::string faultyServer = "server-with-fault";
    const bool withFault = preset == faultyServer;
    Sim::SimMachine machine;
    if (preset == "-h" || preset == "--help" || !Sim::Presets::BuildByName(withFault ? "server" : preset, machine)) {
        std::fprintf(stderr, "usage: axodata-demo [");
        const char* separator = "";
        for (const std::string& name : Sim::Presets::Names()) {
            std::fprintf(stderr, "%s%s", separator, name.c_str());
            separator = " | ";
        }
        std::fprintf(stderr, " | %s]   (server by default)\n", faultyServer.c_str());
        return preset == "-h" || preset == "--help" ? 0 : 2;
    }
    Sim::ScopedMachine scoped(machine);

    std::printf("AxoData on the simulated machine \"%s\" (%zu device-tree nodes)\n", preset.c_str(),
                machine.NodeCount());
    int count = DeviceLocator::Enumerate();
    std::printf("Device table: %d of %d entries\n", count, DeviceLocator::MAX_ENTRIES);
    for (int index = 0; index < count; ++index) {
        printEntry(index, DeviceLocator::GetEntry(index));
    }
    printMiddleware();
    PrintModel();
    PrintSession();
    bool reported = PrintThroughCApi();
    if (withFault) {
        // The next array-member request is the first of the Load's array query.
        const auto sent = static_cast<unsigned>(machine.LogOf("raid.get.group6").size());
        machine.InjectFault(Sim::Faults::Busy("raid.get.group6", sent + 1));
    }
    bool loaded = PrintThroughDataSource();
    reported = reported && (loaded || withFault);
    DemonstrateMarkAsSpare();
    reported = DemonstrateDataSourceActions(machine, withFault) && reported;
    if (!machine.Violations().empty()) {
        std::printf("The simulated drivers refused %zu malformed requests:\n", machine.Violations().size());
        for (const std::string& violation : machine.Violations()) {
            std::printf("  %s\n", violation.c_str());
        }
        return 1;
    }
    return reported ? 0 : 1;
}
