#include "DemoVolumeCreate.h"

#include "KraCallReport.h"

#include "api/KraArrayQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraRaidInfo.h"
#include "api/KraVolumeQueries.h"
#include "api/SessionTable.h"
#include "api/actions/VolumeCreateActions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char VOLUME_NAME[] = "DemoMirror";

using KraCallReport::HandleList;
using KraCallReport::Report;

// The first two healthy pass-through disks of one controller.
std::vector<DWORD> twoFreeDisks() {
    std::vector<_KRA_EndDeviceInfo> free;
    for (DWORD handle : HandleList(KraGetEndDeviceHandles, 0)) {
        _KRA_EndDeviceInfo info{};
        _KRA_Error record = KraGetEndDeviceInfo(0, handle, &info);
        bool ok = record.errorType == 0;
        CleanupKraError(&record);
        if (ok && info.kraDiskState == KraDiskStateNormal && info.kraDiskUsage == KraDiskUsagePassThru &&
            info.systemDisk == 0) {
            free.push_back(info);
        }
    }
    for (std::size_t first = 0; first < free.size(); ++first) {
        for (std::size_t second = first + 1; second < free.size(); ++second) {
            if (free[first].controllerHandle == free[second].controllerHandle &&
                free[first].blockSize == free[second].blockSize) {
                return {free[first].endDeviceHandle, free[second].endDeviceHandle};
            }
        }
    }
    return {};
}

void printCreated(DWORD volumeHandle) {
    DWORD session = 0;
    if (!Report(KraSessionOpen(&session), "KraSessionOpen")) {
        return;
    }
    _KRA_VolumeInfo volume{};
    if (Report(KraGetVolumeInfo(session, volumeHandle, &volume), "KraGetVolumeInfo")) {
        std::printf("  volume %u \"%s\": level 0x%X, %llu MiB, strip 0x%X, %u disks, array %u\n",
                    static_cast<unsigned>(volume.volumeHandle), volume.volumeName, volume.kraRaidLevel,
                    static_cast<unsigned long long>(volume.totalSize >> 20), volume.stripSize,
                    volume.numDisks, static_cast<unsigned>(volume.arrayHandle));
        _KRA_ArrayInfo array{};
        if (Report(KraGetArrayInfo(session, volume.arrayHandle, &array), "KraGetArrayInfo")) {
            std::printf("  array %u: %u disks, %u volumes, %llu MiB, %llu MiB free\n",
                        static_cast<unsigned>(array.arrayHandle), array.numDisks, array.numVolumes,
                        static_cast<unsigned long long>(array.totalSize >> 20),
                        static_cast<unsigned long long>(array.freeSize >> 20));
        }
        for (DWORD handle : HandleList(KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo disk{};
            _KRA_Error record = KraGetEndDeviceInfo(session, handle, &disk);
            if (record.errorType == 0 && disk.arrayHandle == volume.arrayHandle && disk.arrayHandle != 0) {
                std::printf("    member disk %u \"%s\": state %u, usage %u\n", static_cast<unsigned>(handle),
                            disk.serialNo, disk.kraDiskState, disk.kraDiskUsage);
            }
            CleanupKraError(&record);
        }
    }
    Report(KraSessionClose(session), "KraSessionClose");
}

} // namespace

bool DemonstrateVolumeCreate() {
    std::printf("\nVolume create through the C API\n");
    Report(KraInitialize(), "KraInitialize");
    std::vector<DWORD> free = twoFreeDisks();
    // The parameter record holds u32 handles.
    std::vector<std::uint32_t> disks(free.begin(), free.end());
    if (disks.size() < 2) {
        std::printf("  no two free disks on one controller: nothing to create\n");
        return true;
    }
    _ZUL_CreateFromDisksParams params{};
    params.disks = disks.data();
    params.diskCount = static_cast<std::uint32_t>(disks.size());
    std::strncpy(params.volumeName, VOLUME_NAME, sizeof params.volumeName - 1);
    params.raidLevel = Raid1;
    params.stripSize = StripSize64kB;
    std::printf("  RAID 1 \"%s\" from disks %u and %u\n", VOLUME_NAME, static_cast<unsigned>(disks[0]),
                static_cast<unsigned>(disks[1]));
    DWORD volumeHandle = 0;
    bool created = Report(KraVolumeCreateFromDisks(params, &volumeHandle), "KraVolumeCreateFromDisks");
    if (created) {
        printCreated(volumeHandle);
    }
    std::printf("  the same create again:\n");
    DWORD refusedHandle = 0;
    Report(KraVolumeCreateFromDisks(params, &refusedHandle), "KraVolumeCreateFromDisks");
    std::printf("  handle of the refused create: 0x%08X\n", static_cast<unsigned>(refusedHandle));
    return created;
}
