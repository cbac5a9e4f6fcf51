/*
 * Loads one picture of the machine through the data source and prints it record by record.
 * PrintThroughDataSource owns both the source and the dictionary. Each dictionary value is
 * type-erased, so printEntry finds its kind by trying one record type after another with as. Error
 * lists and RAID levels have printers of their own, and the UTF-16 texts pass through narrow on
 * their way to printf. Nothing is kept between calls.
 */
#include "FacadePrinter.h"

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
#include <string>

namespace {

using namespace AxoData;

// Gives one output character per UTF-16 unit, so the result is as long as the input. A unit from
// 0x80 up becomes '?': 0x00E9 prints as one '?', and a character stored as a surrogate pair as
// two.
std::string narrow(const std::u16string& text) {
    std::string result;
    for (char16_t unit : text) {
        result.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return result;
}

// Each line of a text, indented.
void printLines(const char* label, const std::u16string& text) {
    std::string lines = narrow(text);
    std::printf("      %-8s", label);
    for (char character : lines) {
        // The 14 spaces match the first line's six of indent plus the label's padded width of
        // eight, so the lines stay aligned while labels are no longer than eight characters.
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

// Strip sizes and migrations appear as counts, not as lists. Levels that are neither supported nor
// in use are printed too, just without the closing words.
void printRaidLevels(const managed_RaidInfo& raid) {
    for (const auto& [level, info] : raid.raidLevelInfo) {
        std::printf("        level %-7d disks %u-%u  strip sizes %zu  migrations %zu%s%s\n",
                    static_cast<int>(level), info->minDisks, info->maxDisks, info->stripSizesSupported.size(),
                    info->supportedMigrations.size(), info->isSupported ? "  supported" : "",
                    info->isCreated ? "  in use" : "");
    }
}

// A value holds a single type, so at most one branch can match and their order does not change the
// output. A new kind of record needs a branch here, or it ends in the last one.
void printEntry(std::int32_t key, const Object& object) {
    if (auto system = as<managed_SystemInfo>(object)) {
        // The strings that narrow returns are temporaries, but they live until the whole printf
        // call ends, so their c_str pointers stay valid for it.
        std::printf("  [%d] system: library %s, interface %u.%u, %u sessions, NVMe %d, spanning %d\n", key,
                    narrow(system->libraryVersion).c_str(), system->interfaceVersionMajor,
                    system->interfaceVersionMinor, system->maxSessions, system->isNvmeEnabled, system->isHoxEnabled);
    } else if (auto filter = as<managed_StorageFilterInfo>(object)) {
        std::printf("  [%d] storage filter: %s\n", key, filter->isPresent ? "present" : "none");
    } else if (auto errors = as<ErrorList>(object)) {
        printErrors(*errors);
    } else if (auto controller = as<managed_ControllerInfo>(object)) {
        std::printf("  [%d] controller \"%s\" type %d, driver %s, %u ports, RAID info %u\n", key,
                    narrow(controller->controllerName).c_str(), static_cast<int>(controller->controllerType),
                    narrow(controller->driverVer).c_str(), controller->totalNumberOfPorts, controller->raidInfoHandle);
    } else if (auto array = as<managed_ArrayInfo>(object)) {
        std::printf("  [%d] array of controller %u: %u disks, %u volumes, %llu bytes\n", key,
                    array->controllerHandle, array->numDisks, array->numVolumes,
                    static_cast<unsigned long long>(array->totalSize));
    } else if (auto disk = as<managed_EndDeviceInfo>(object)) {
        std::printf("  [%d] end device \"%s\" \"%s\" of controller %u: state %d, usage %d, array %u, %llu bytes\n",
                    key, narrow(disk->serialNo).c_str(), narrow(disk->model).c_str(), disk->controllerHandle,
                    static_cast<int>(disk->state), static_cast<int>(disk->usage), disk->arrayHandle,
                    static_cast<unsigned long long>(disk->totalSize));
    } else if (auto port = as<managed_PortInfo>(object)) {
        std::printf("  [%d] port: %u phys, local device %u (type %d), connected to %u\n", key, port->numPhys,
                    port->localDeviceHandle, static_cast<int>(port->localDeviceType), port->connectedToPort);
    } else if (auto phy = as<managed_PhyInfo>(object)) {
        std::printf("  [%d] phy %u of controller %u: protocol %d, port %u, device %u, speed %d\n", key,
                    phy->phyNumber, phy->controllerHandle, static_cast<int>(phy->protocol), phy->associatedPort,
                    phy->deviceHandle, static_cast<int>(phy->negotiatedLinkSpeed));
    } else if (auto raid = as<managed_RaidInfo>(object)) {
        std::printf("  [%d] RAID info: %u disks per array, %u volumes per array, %zu levels\n", key,
                    raid->maxDisksPerArray, raid->maxVolumesPerArray, raid->raidLevelInfo.size());
        printRaidLevels(*raid);
    } else if (auto volume = as<managed_VolumeInfo>(object)) {
        std::printf("  [%d] volume \"%s\" of array %u: RAID level %d, state %d, %u disks, %llu bytes\n", key,
                    narrow(volume->volumeName).c_str(), volume->arrayHandle, static_cast<int>(volume->kraRaidLevel),
                    static_cast<int>(volume->kraVolumeState), volume->numDisks,
                    static_cast<unsigned long long>(volume->totalSize));
    } else {
        // A null pointer of a known record type also ends here, since as returns null for it just
        // as for a foreign type.
        std::printf("  [%d] an object of no known kind\n", key);
    }
}

} // namespace

bool PrintThroughDataSource() {
    std::printf("Through AxoDataSource::Load:\n");
    AxoDataSource source;
    ResultDictionary picture;
    bool loaded = source.Load(picture);
    // The picture is printed whatever Load returned, so after a failure the errors and any records
    // it did deliver are still shown.
    for (const auto& [key, object] : picture) {
        printEntry(key, object);
    }
    std::printf("Load returned %s\n", loaded ? "true" : "false");
    source.Close();
    return loaded;
}
