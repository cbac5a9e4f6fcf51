#include "DemoVolumeModify.h"

#include "DemoNames.h"
#include "KraCallReport.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeModifyActions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Prints a failed call and releases the record's texts.
bool succeeded(_KRA_Error record, const char* call) {
    bool ok = record.errorType == 0;
    if (!ok) {
        std::printf("  %s failed: %s %s\n", call, KraCallReport::Failure(record).c_str(),
                    KraCallReport::Narrow(record.errorMessage).c_str());
    }
    CleanupKraError(&record);
    return ok;
}

std::vector<DWORD> handles(_KRA_Error (*list)(DWORD, DWORD*, DWORD*), DWORD session) {
    _KRA_Error failure{};
    std::vector<DWORD> found = KraCallReport::HandleList(list, session, &failure);
    succeeded(failure, "handle list");
    return found;
}

bool printVolume(const char* when, DWORD volume) {
    _KRA_VolumeInfo info{};
    if (!succeeded(KraGetVolumeInfo(0, volume, &info), "KraGetVolumeInfo")) {
        return false;
    }
    std::printf("  %-15s \"%s\" %s, %u disks, strip %s, %s", when,
                DemoNames::Trimmed(info.volumeName).c_str(), DemoNames::RaidLevel(info.kraRaidLevel).c_str(),
                static_cast<unsigned>(info.numDisks), DemoNames::StripSize(info.stripSize).c_str(),
                DemoNames::Bytes(info.totalSize).c_str());
    if (info.migrating != 0) {
        std::printf(", migrating, %s done", DemoNames::Progress(info.migrProgress).c_str());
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
