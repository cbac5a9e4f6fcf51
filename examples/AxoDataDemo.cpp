// Installs a simulated machine and prints what the library finds on it: the
// device table with each entry's kind, path and lock event, and the versions of
// each controller's driver and option ROM as its controller dictionary gives them;
// then the controllers the management middleware finds, with their drives and
// the drives' current SCSI addresses; then the storage model: each controller
// with its handle, ports, disks, arrays and volumes; then the session that a
// population builds; then, through the C API alone, every controller, RAID info
// with its RAID levels, port and phy with their handles; and last a disk marked
// as spare and unmarked through the C API's disk actions, and their refusal on
// the password-locked disk.
//
// Then the picture as the application receives it from AxoDataSource::Load.
// "server-with-fault" is the server whose driver is busy at the first array-member
// request of that Load, so the picture carries the resulting AxoError.
// "server-duplicate-names" shows the volume query renaming the later of two
// volumes of one name. On the large machine each stage prints one line with its
// counts instead of every object.
//
// What the library reports about the machine, its errors included, is output;
// the exit status is not 0 only when the example itself fails: an unknown
// preset (2), the library refusing to start, or requests the simulated drivers
// found malformed (1). The tests set AXODATA_DEMO_PEAK_RSS_LIMIT_MB: a peak
// resident size above that many MiB then fails the run too (1).
//
//   axodata-demo [--help | <preset>]     (server by default)

#include "DemoControllerActions.h"
#include "DemoDataSourceActions.h"
#include "DemoDiskActions.h"
#include "DemoNames.h"
#include "DemoOutput.h"
#include "DemoPeakMemory.h"
#include "DemoVolumeActions.h"
#include "DemoVolumeCreate.h"
#include "DemoVolumeModify.h"
#include "FacadePrinter.h"
#include "KraCallReport.h"
#include "KraPrinter.h"
#include "ModelPrinter.h"
#include "SessionPrinter.h"

#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"
#include "api/ControllerList.h"
#include "errors/KraErrorRecord.h"
#include "locator/CDeviceLocatorControllerDictionary.h"
#include "locator/DeviceLocator.h"
#include "platform/ByteOrder.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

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

void printEntry(const Sim::SimMachine& machine, int index, const DeviceLocatorEntry* entry) {
    std::printf("  [%d] %s\n", index, kindName(entry->kind));
    // The table keeps the first 24 characters of the path; the whole one is the opened device's.
    std::string path = machine.PathOfHandle(entry->device);
    std::printf("      path            %s\n", path.empty() ? entry->path : path.c_str());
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

void printDeviceTable(const Sim::SimMachine& machine) {
    int count = DeviceLocator::Enumerate();
    DemoOutput::Line("Device table: %d of %d entries", count, DeviceLocator::MAX_ENTRIES);
    for (int index = 0; index < count && DemoOutput::EachObject(); ++index) {
        printEntry(machine, index, DeviceLocator::GetEntry(index));
    }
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

void printMiddleware() {
    try {
        ZUL::StorageManagement management;
        management.UpdateControllers(management.GetControllers());
        const ZUL::Controllers& controllers = management.GetControllers();
        DemoOutput::Line("Management middleware: %zu controllers", controllers.Size());
        std::size_t driveCount = 0;
        for (const auto& [identifier, controller] : controllers.ByIdentifier()) {
            if (!DemoOutput::EachObject()) {
                driveCount += management.GetAllDrivesInfo(*controller).size();
                continue;
            }
            std::printf("  controller %u  %s  (%s, device %u)\n", controller->GetNumber(),
                        controller->GetName().c_str(), middlewareTypeName(controller->GetType()),
                        controller->GetDeviceHandle()->GetOrdinal());
            std::printf("      device          %s\n",
                        ZUL::PathText(controller->GetDeviceHandle()->GetDevicePath()).c_str());
            ZUL::DriveList drives = management.GetAllDrivesInfo(*controller);
            for (const std::unique_ptr<ZUL::Drive>& drive : drives) {
                const ZUL::Scsi& scsi = drive->GetScsi();
                std::printf("      drive %-20s port %u  %s  SCSI %u:%u:%u:%u\n",
                            DemoNames::Trimmed(drive->GetSerialNumber()).c_str(), drive->GetPort(),
                            DemoNames::Bytes(drive->GetCapacity()).c_str(), scsi.host, scsi.GetBus(),
                            scsi.GetTarget(), scsi.GetLun());
            }
        }
        if (!DemoOutput::EachObject()) {
            DemoOutput::Line("  %zu drives", driveCount);
        }
    } catch (const ZUL::VyreException& failure) {
        std::printf("Management middleware: %s (code %u)\n", failure.what(), failure.GetCode());
    }
}

void printUsage(std::FILE* to, const std::string& faultyServer) {
    std::fprintf(to, "usage: axodata-demo [--help | <preset>]   (server by default)\n"
                     "Prints what the library finds on a simulated machine. Presets:");
    for (const std::string& name : Sim::Presets::Names()) {
        std::fprintf(to, " %s", name.c_str());
    }
    std::fprintf(to, " %s\n", faultyServer.c_str());
}

// Everything the example prints; false when the simulated drivers refused malformed requests.
bool demonstrate(Sim::SimMachine& machine, const std::string& preset, bool withFault) {
    DemoOutput::Line("AxoData on the simulated machine \"%s\" (%zu device-tree nodes)", preset.c_str(),
                     machine.NodeCount());
    printDeviceTable(machine);
    printMiddleware();
    PrintModel();
    PrintSession();
    PrintThroughCApi();
    if (withFault) {
        // The next array-member request is the first of the Load's array query.
        machine.InjectFault(Sim::Faults::Busy("raid.get.group6", machine.CallsOf("raid.get.group6") + 1));
    }
    PrintThroughDataSource();
    DemoDiskActions();
    DemonstrateDataSourceActions(machine, withFault);
    DemonstrateVolumeCreate();
    DemonstrateVolumeActions(machine);
    DemonstrateVolumeModify();
    DemonstrateControllerActions();
    std::vector<std::string> violations = machine.Violations();
    if (!violations.empty()) {
        DemoOutput::Error("the simulated drivers refused %zu malformed requests:", violations.size());
        for (const std::string& violation : violations) {
            std::fprintf(stderr, "  %s\n", violation.c_str());
        }
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string preset = argc > 1 ? argv[1] : "server";
    const std::string faultyServer = "server-with-fault";
    if (preset == "-h" || preset == "--help") {
        printUsage(stdout, faultyServer);
        return 0;
    }
    const bool withFault = preset == faultyServer;
    Sim::SimMachine machine;
    if (argc > 2 || !Sim::Presets::BuildByName(withFault ? "server" : preset, machine)) {
        if (argc > 2) {
            DemoOutput::Error("one preset only, not %d arguments", argc - 1);
        } else {
            DemoOutput::Error("unknown preset \"%s\"", preset.c_str());
        }
        printUsage(stderr, faultyServer);
        return 2;
    }
    DemoOutput::SetEachObject(preset != "large");
    // The example reads no request log: malformed requests and call numbers are
    // counted without one, and a large machine's log would outgrow the memory.
    machine.KeepLog(false);
    Sim::ScopedMachine scoped(machine);
    try {
        const bool ok = demonstrate(machine, preset, withFault);
        return ok && PeakResidentWithinLimit() ? 0 : 1;
    } catch (const _KRA_Error& error) {
        DemoOutput::Error("the library did not start: %s", KraCallReport::Failure(error).c_str());
    } catch (const std::exception& failure) {
        DemoOutput::Error("%s", failure.what());
    }
    return 1;
}
