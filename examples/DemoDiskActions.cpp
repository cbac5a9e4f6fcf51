#include "DemoDiskActions.h"

#include "DemoNames.h"
#include "KraCallReport.h"

#include "api/KraLibrary.h"
#include "api/actions/DiskActions.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

std::optional<_KRA_EndDeviceInfo> firstDisk(std::uint32_t state, std::uint32_t usage) {
    for (const _KRA_EndDeviceInfo& info : KraCallReport::EndDevices(0)) {
        if (info.kraDiskState == state && (usage == ~0u || info.kraDiskUsage == usage)) {
            return info;
        }
    }
    return std::nullopt;
}

void printDisk(DWORD handle) {
    for (const _KRA_EndDeviceInfo& info : KraCallReport::EndDevices(0)) {
        if (info.endDeviceHandle == handle) {
            std::printf("    disk %u: state %s, usage %s\n", static_cast<unsigned>(handle),
                        DemoNames::DiskState(info.kraDiskState).c_str(),
                        DemoNames::DiskUsage(info.kraDiskUsage).c_str());
            return;
        }
    }
    std::printf("    disk %u is not found\n", static_cast<unsigned>(handle));
}

} // namespace

void DemoDiskActions() {
    using KraCallReport::Report;
    std::printf("Disk actions through the C API:\n");
    // The data source closed the library; an action needs it initialised.
    _KRA_Error initialised = KraInitialize();
    CleanupKraError(&initialised);
    std::optional<_KRA_EndDeviceInfo> free = firstDisk(KraDiskStateNormal, KraDiskUsagePassThru);
    if (!free) {
        std::printf("  no healthy pass-through disk\n");
    } else {
        DWORD disk = free->endDeviceHandle;
        std::printf("  a healthy pass-through disk, serial %s:\n",
                    DemoNames::Trimmed(free->serialNo).c_str());
        printDisk(disk);
        Report(KraDiskMarkAsSpare(disk, 0), "KraDiskMarkAsSpare");
        printDisk(disk);
        Report(KraDiskUnmarkAsSpare(disk), "KraDiskUnmarkAsSpare");
        printDisk(disk);
    }
    std::optional<_KRA_EndDeviceInfo> locked = firstDisk(KraDiskStateLocked, ~0u);
    if (!locked) {
        std::printf("  no password-locked disk\n");
        return;
    }
    std::printf("  the password-locked disk, serial %s:\n", DemoNames::Trimmed(locked->serialNo).c_str());
    printDisk(locked->endDeviceHandle);
    Report(KraDiskMarkAsSpare(locked->endDeviceHandle, 0), "KraDiskMarkAsSpare");
    printDisk(locked->endDeviceHandle);
}
