#include "DemoVolumeCreate.h"

#include "DemoNames.h"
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
    for (const _KRA_EndDeviceInfo& info : KraCallReport::EndDevices(0)) {
        if (info.kraDiskState == KraDiskStateNormal && info.kraDiskUsage == KraDiskUsagePassThru &&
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
        std::printf("  volume %u \"%s\": %s, %s, strip %s, %u disks, array %s\n",
                    static_cast<unsigned>(volume.volumeHandle), DemoNames::Trimmed(volume.volumeName).c_str(),
                    DemoNames::RaidLevel(volume.kraRaidLevel).c_str(),
                    DemoNames::Bytes(volume.totalSize).c_str(),
                    DemoNames::StripSize(volume.stripSize).c_str(), volume.numDisks,
                    DemoNames::Handle(volume.arrayHandle).c_str());
        _KRA_ArrayInfo array{};
        if (Report(KraGetArrayInfo(session, volume.arrayHandle, &array), "KraGetArrayInfo")) {
            std::printf("  array %u: %u disks, %u volumes, %s, %s free\n",
                        static_cast<unsigned>(array.arrayHandle), array.numDisks, array.numVolumes,
                        DemoNames::Bytes(array.totalSize).c_str(), DemoNames::Bytes(array.freeSize).c_str());
        }
        for (const _KRA_EndDeviceInfo& disk : KraCallReport::EndDevices(session)) {
            if (disk.arrayHandle == volume.arrayHandle && disk.arrayHandle != 0) {
                std::printf("    member disk %u \"%s\": state %s, usage %s\n",
                            static_cast<unsigned>(disk.endDeviceHandle),
                            DemoNames::Trimmed(disk.serialNo).c_str(),
                            DemoNames::DiskState(disk.kraDiskState).c_str(),
                            DemoNames::DiskUsage(disk.kraDiskUsage).c_str());
            }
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
    std::printf("  handle of the refused create: %s\n",
                refusedHandle == 0xFFFFFFFF ? "none (0xFFFFFFFF)" : DemoNames::Handle(refusedHandle).c_str());
    return created;
}
