#include "DemoVolumeModify.h"

#include "DemoNames.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeModifyActions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string textOf(const WCHAR* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) {
        narrow.push_back(static_cast<char>(*text));
    }
    return narrow;
}

// Prints a failed call and releases the record's texts.
bool succeeded(_KRA_Error record, const char* call) {
    bool ok = record.errorType == 0;
    if (!ok) {
        std::printf("  %s failed: status %u, code 0x%08X %s\n", call, static_cast<unsigned>(record.status),
                    static_cast<unsigned>(record.errorCode), textOf(record.errorMessage).c_str());
    }
    CleanupKraError(&record);
    return ok;
}

std::vector<DWORD> handles(_KRA_Error (*list)(DWORD, DWORD*, DWORD*), DWORD session) {
    std::vector<DWORD> found(1024);
    DWORD count = static_cast<DWORD>(found.size());
    if (!succeeded(list(session, found.data(), &count), "handle list")) {
        return {};
    }
    found.resize(count);
    return found;
}

bool printVolume(const char* when, DWORD volume) {
    _KRA_VolumeInfo info{};
    if (!succeeded(KraGetVolumeInfo(0, volume, &info), "KraGetVolumeInfo")) {
        return false;
    }
    std::printf("  %-15s \"%s\" %s, %u disks, strip %u kB, %llu MB", when, info.volumeName,
                DemoNames::RaidLevel(info.kraRaidLevel).c_str(), static_cast<unsigned>(info.numDisks),
                static_cast<unsigned>(info.stripSize * 2),
                static_cast<unsigned long long>(info.totalSize >> 20));
    if (info.migrating != 0) {
        // migrProgress counts hundredths of a percent in units of 429496.
        std::printf(", migrating %u%%", static_cast<unsigned>(info.migrProgress / 429496 / 100));
    }
    std::printf("\n");
    return true;
}

// The first RAID 0 volume with a free pass-through disk of its controller.
bool findChange(DWORD session, DWORD& volume, DWORD& disk) {
    std::vector<DWORD> disks = handles(KraGetEndDeviceHandles, session);
    for (DWORD candidate : handles(KraGetVolumeHandles, session)) {
        _KRA_VolumeInfo info{};
        if (!succeeded(KraGetVolumeInfo(session, candidate, &info), "KraGetVolumeInfo") ||
            info.kraRaidLevel != Raid0) {
            continue;
        }
        for (DWORD free : disks) {
            _KRA_EndDeviceInfo device{};
            if (succeeded(KraGetEndDeviceInfo(session, free, &device), "KraGetEndDeviceInfo") &&
                device.controllerHandle == info.controllerHandle &&
                device.kraDiskUsage == KraDiskUsagePassThru && device.kraDiskState == KraDiskStateNormal &&
                device.arrayHandle == 0) {
                volume = candidate;
                disk = free;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool DemonstrateVolumeModify() {
    std::printf("\nRAID level migration through the C API\n");
    if (!succeeded(KraInitialize(), "KraInitialize")) {
        return false;
    }
    DWORD session = 0;
    if (!succeeded(KraSessionOpen(&session), "KraSessionOpen")) {
        return false;
    }
    DWORD volume = 0, disk = 0;
    bool found = findChange(session, volume, disk);
    succeeded(KraSessionClose(session), "KraSessionClose");
    if (!found) {
        std::printf("  no RAID 0 volume with a free disk of its controller\n");
        return true;
    }
    if (!printVolume("before", volume)) {
        return false;
    }
    std::printf("  KraRaidLevelModify: to RAID 5 with 64 kB strips, adding disk %u\n",
                static_cast<unsigned>(disk));
    std::uint32_t added[] = {disk};
    _ZUL_RaidLevelModifyParams params{StripSize64kB, Raid5, 0, added, 1};
    if (!succeeded(KraRaidLevelModify(volume, &params), "KraRaidLevelModify") ||
        !printVolume("while migrating", volume)) {
        return false;
    }
    // Each look at the volume lets the simulated driver move the migration on.
    _KRA_VolumeInfo info{};
    for (int reads = 0; reads < 20; ++reads) {
        if (!succeeded(KraGetVolumeInfo(0, volume, &info), "KraGetVolumeInfo")) {
            return false;
        }
        if (info.migrating == 0) {
            break;
        }
    }
    return printVolume("after", volume);
}
