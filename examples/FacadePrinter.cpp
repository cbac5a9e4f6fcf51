#include "FacadePrinter.h"

#include "DemoNames.h"
#include "DemoOutput.h"

#include "facade/AxoDataSource.h"
#include "facade/ManagedArrayInfo.h"
#include "facade/ManagedControllerInfo.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedPhyInfo.h"
#include "facade/ManagedPortInfo.h"
#include "facade/ManagedRaidInfo.h"
#include "facade/ManagedStorageFilterInfo.h"
#include "facade/ManagedSystemInfo.h"
#include "facade/ManagedVolumeInfo.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace AxoData;

template <typename Enumeration> std::uint32_t code(Enumeration value) {
    return static_cast<std::uint32_t>(value);
}

std::string text(const std::u16string& value) {
    return DemoNames::Trimmed(value);
}

// Each line of a text, indented.
void printLines(const char* label, const std::u16string& text) {
    std::string lines = DemoNames::Trimmed(text);
    std::printf("      %-8s", label);
    for (char character : lines) {
        if (character == '\n') {
            std::printf("\n              ");
        } else {
            std::putchar(character);
        }
    }
    std::printf("\n");
}

// The pointer form of any_cast yields null on another type instead of throwing, which lets
// printEntry probe freely. The stored type must be exactly shared_ptr<Record>, as a base or
// derived record does not match. The returned copy shares ownership of the record.
template <typename Record> std::shared_ptr<Record> as(const Object& object) {
    auto* record = std::any_cast<std::shared_ptr<Record>>(&object);
    return record == nullptr ? nullptr : *record;
}

void printErrors(const ErrorList& errors) {
    std::printf("  [0] %zu error(s)\n", errors.size());
    for (const auto& error : errors) {
        // The cast makes the code fit the hexadecimal format; a negative one shows as its 32-bit
        // pattern, -1 as 0xFFFFFFFF.
        std::printf("    AxoError type %d, code 0x%08X%s\n", error->ErrorType,
                    static_cast<unsigned>(error->ErrorCode), error->IsBusyError() ? " (driver busy)" : "");
        printLines("error", error->Error);
        printLines("message", error->ErrorMessage);
        printLines("debug", error->DebugInformation);
    }
}

void printRaidLevels(const managed_RaidInfo& raid) {
    for (const auto& [level, info] : raid.raidLevelInfo) {
        std::printf("        %-8s disks %u-%u  strip sizes %zu  migrations %zu%s%s\n",
                    DemoNames::RaidLevel(code(level)).c_str(), info->minDisks, info->maxDisks,
                    info->stripSizesSupported.size(), info->supportedMigrations.size(),
                    info->isSupported ? "  supported" : "", info->isCreated ? "  in use" : "");
    }
}

void printEntry(std::int32_t key, const Object& object) {
    if (auto system = as<managed_SystemInfo>(object)) {
        std::printf("  [%d] system: library %s, interface %u.%u, %u sessions, NVMe %s, spanning %s\n", key,
                    text(system->libraryVersion).c_str(), system->interfaceVersionMajor,
                    system->interfaceVersionMinor, system->maxSessions,
                    DemoNames::YesNo(system->isNvmeEnabled).c_str(),
                    DemoNames::YesNo(system->isHoxEnabled).c_str());
    } else if (auto filter = as<managed_StorageFilterInfo>(object)) {
        std::printf("  [%d] storage filter: %s\n", key, filter->isPresent ? "present" : "none");
    } else if (auto errors = as<ErrorList>(object)) {
        printErrors(*errors);
    } else if (auto controller = as<managed_ControllerInfo>(object)) {
        std::printf("  [%d] controller \"%s\" type %s, driver %s, %u ports, RAID info %u\n", key,
                    text(controller->controllerName).c_str(),
                    DemoNames::ControllerType(code(controller->controllerType)).c_str(),
                    text(controller->driverVer).c_str(), controller->totalNumberOfPorts,
                    controller->raidInfoHandle);
    } else if (auto array = as<managed_ArrayInfo>(object)) {
        std::printf("  [%d] array \"%s\" of controller %u: state %s, %u disks, %u volumes, %s\n", key,
                    text(array->name).c_str(), array->controllerHandle,
                    DemoNames::ArrayState(code(array->state)).c_str(), array->numDisks, array->numVolumes,
                    DemoNames::Bytes(array->totalSize).c_str());
    } else if (auto disk = as<managed_EndDeviceInfo>(object)) {
        std::printf("  [%d] end device \"%s\" \"%s\" of controller %u: state %s, usage %s, array %s, %s\n",
                    key, text(disk->serialNo).c_str(), text(disk->model).c_str(), disk->controllerHandle,
                    DemoNames::DiskState(code(disk->state)).c_str(),
                    DemoNames::DiskUsage(code(disk->usage)).c_str(),
                    DemoNames::Handle(disk->arrayHandle).c_str(), DemoNames::Bytes(disk->totalSize).c_str());
    } else if (auto port = as<managed_PortInfo>(object)) {
        std::printf("  [%d] port: %u phys, local device %u (%s), connected to %s\n", key, port->numPhys,
                    port->localDeviceHandle, DemoNames::DeviceType(code(port->localDeviceType)).c_str(),
                    DemoNames::Handle(port->connectedToPort).c_str());
    } else if (auto phy = as<managed_PhyInfo>(object)) {
        std::printf("  [%d] phy %u of controller %u: protocol %s, port %u, device %u, speed %s\n", key,
                    phy->phyNumber, phy->controllerHandle,
                    DemoNames::PhyProtocol(code(phy->protocol)).c_str(), phy->associatedPort,
                    phy->deviceHandle, DemoNames::PhySpeed(code(phy->negotiatedLinkSpeed)).c_str());
    } else if (auto raid = as<managed_RaidInfo>(object)) {
        std::printf("  [%d] RAID info: %u disks per array, %u volumes per array, %zu levels\n", key,
                    raid->maxDisksPerArray, raid->maxVolumesPerArray, raid->raidLevelInfo.size());
        printRaidLevels(*raid);
    } else if (auto volume = as<managed_VolumeInfo>(object)) {
        std::printf("  [%d] volume \"%s\" of array %u: %s, state %s, %u disks, %s\n", key,
                    text(volume->volumeName).c_str(), volume->arrayHandle,
                    DemoNames::RaidLevel(code(volume->kraRaidLevel)).c_str(),
                    DemoNames::VolumeState(code(volume->kraVolumeState)).c_str(), volume->numDisks,
                    DemoNames::Bytes(volume->totalSize).c_str());
    } else {
        std::printf("  [%d] an object of no known kind\n", key);
    }
}

// The kinds of the picture's objects, counted, for a large machine.
std::string countsOf(const ResultDictionary& picture) {
    std::map<std::string, std::size_t> counts;
    for (const auto& [key, object] : picture) {
        if (as<managed_ControllerInfo>(object)) {
            ++counts["controllers"];
        } else if (as<managed_ArrayInfo>(object)) {
            ++counts["arrays"];
        } else if (as<managed_VolumeInfo>(object)) {
            ++counts["volumes"];
        } else if (as<managed_EndDeviceInfo>(object)) {
            ++counts["end devices"];
        } else if (as<managed_PortInfo>(object)) {
            ++counts["ports"];
        } else if (as<managed_PhyInfo>(object)) {
            ++counts["phys"];
        } else if (as<managed_RaidInfo>(object)) {
            ++counts["RAID infos"];
        }
    }
    std::string text;
    for (const auto& [kind, count] : counts) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    return text.empty() ? "no objects" : text;
}

} // namespace

bool PrintThroughDataSource() {
    DemoOutput::Line("Through AxoDataSource::Load:");
    AxoDataSource source;
    ResultDictionary picture;
    bool loaded = source.Load(picture);
    if (DemoOutput::EachObject()) {
        for (const auto& [key, object] : picture) {
            printEntry(key, object);
        }
    } else {
        DemoOutput::Line("  %zu entries: %s", picture.size(), countsOf(picture).c_str());
        auto errors = picture.find(ErrorListKey);
        if (errors != picture.end()) {
            printEntry(errors->first, errors->second);
        }
    }
    DemoOutput::Line("Load returned %s", loaded ? "true" : "false");
    source.Close();
    return loaded;
}
