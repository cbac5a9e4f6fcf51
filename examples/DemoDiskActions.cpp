#include "DemoDiskActions.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/actions/DiskActions.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* stateName(std::uint32_t state) {
    static const char* const names[] = {"unknown",          "offline",      "missing", "failed",
                                        "SMART event",      "config uprev", "normal",  "locked",
                                        "manually offline", "unsupported"};
    return state < std::size(names) ? names[state] : "?";
}

const char* usageName(std::uint32_t usage) {
    static const char* const names[] = {"unknown",
                                        "array member",
                                        "pass-through",
                                        "offline array",
                                        "spare",
                                        "array member (read-only mount)",
                                        "pass-through (read-only mount)",
                                        "journaling drive",
                                        "accelerated"};
    return usage < std::size(names) ? names[usage] : "?";
}

std::string text(const WCHAR* wide) {
    std::string narrow;
    for (; wide != nullptr && *wide != 0; ++wide) {
        narrow.push_back(*wide < 0x80 ? static_cast<char>(*wide) : '?');
    }
    return narrow;
}

// The disks as a discovery finds them now (a temporary session each call).
std::vector<_KRA_EndDeviceInfo> disksNow() {
    std::vector<DWORD> handles(512);
    DWORD count = static_cast<DWORD>(handles.size());
    _KRA_Error listed = KraGetEndDeviceHandles(0, handles.data(), &count);
    std::vector<_KRA_EndDeviceInfo> disks;
    if (listed.errorType == 0) {
        for (DWORD index = 0; index < count; ++index) {
            _KRA_EndDeviceInfo info{};
            _KRA_Error read = KraGetEndDeviceInfo(0, handles[index], &info);
            if (read.errorType == 0) {
                disks.push_back(info);
            }
            CleanupKraError(&read);
        }
    }
    CleanupKraError(&listed);
    return disks;
}

std::string serialOf(const _KRA_EndDeviceInfo& info) {
    std::string serial(info.serialNo);
    return serial.substr(0, serial.find_last_not_of(' ') + 1);
}

std::optional<_KRA_EndDeviceInfo> firstDisk(std::uint32_t state, std::uint32_t usage) {
    for (const _KRA_EndDeviceInfo& info : disksNow()) {
        if (info.kraDiskState == state && (usage == ~0u || info.kraDiskUsage == usage)) {
            return info;
        }
    }
    return std::nullopt;
}

void printDisk(DWORD handle) {
    for (const _KRA_EndDeviceInfo& info : disksNow()) {
        if (info.endDeviceHandle == handle) {
            std::printf("    disk %u: state %u (%s), usage %u (%s)\n", static_cast<unsigned>(handle),
                        static_cast<unsigned>(info.kraDiskState), stateName(info.kraDiskState),
                        static_cast<unsigned>(info.kraDiskUsage), usageName(info.kraDiskUsage));
            return;
        }
    }
    std::printf("    disk %u is not found\n", static_cast<unsigned>(handle));
}

// Prints the outcome of an action and releases its texts.
void printOutcome(const char* step, _KRA_Error record) {
    if (record.errorType == 0) {
        std::printf("  %s: success\n", step);
    } else {
        std::printf("  %s: refused, status %u, code 0x%08X\n", step, static_cast<unsigned>(record.status),
                    static_cast<unsigned>(record.errorCode));
        std::printf("    message: \"%s\"\n", text(record.errorMessage).c_str());
        std::printf("    debug:   \"%s\"\n", text(record.debugInformation).c_str());
    }
    CleanupKraError(&record);
}

} // namespace

void DemoDiskActions() {
    std::printf("Disk actions through the C API:\n");
    // The data source closed the library; an action needs it initialised.
    _KRA_Error initialised = KraInitialize();
    CleanupKraError(&initialised);
    std::optional<_KRA_EndDeviceInfo> free = firstDisk(KraDiskStateNormal, KraDiskUsagePassThru);
    if (!free) {
        std::printf("  no healthy pass-through disk\n");
    } else {
        DWORD disk = free->endDeviceHandle;
        std::printf("  a healthy pass-through disk, serial %s:\n", serialOf(*free).c_str());
        printDisk(disk);
        printOutcome("KraDiskMarkAsSpare", KraDiskMarkAsSpare(disk, 0));
        printDisk(disk);
        printOutcome("KraDiskUnmarkAsSpare", KraDiskUnmarkAsSpare(disk));
        printDisk(disk);
    }
    std::optional<_KRA_EndDeviceInfo> locked = firstDisk(KraDiskStateLocked, ~0u);
    if (!locked) {
        std::printf("  no password-locked disk\n");
        return;
    }
    std::printf("  the password-locked disk, serial %s:\n", serialOf(*locked).c_str());
    printDisk(locked->endDeviceHandle);
    printOutcome("KraDiskMarkAsSpare", KraDiskMarkAsSpare(locked->endDeviceHandle, 0));
    printDisk(locked->endDeviceHandle);
}
