#include "DemoVolumeActions.h"

#include "DemoNames.h"
#include "DemoSimulatedDrivers.h"
#include "KraCallReport.h"

#include "api/KraLibrary.h"
#include "api/KraRaidInfo.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeActions.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char PREFERRED[] = "DemoMirror", NEW_NAME[] = "DemoRenamed";
// Looks at a long change at most this often before going on.
constexpr int MAX_LOOKS = 8;

using KraCallReport::HandleList;
using KraCallReport::Report;

std::vector<_KRA_VolumeInfo> volumes() {
    std::vector<_KRA_VolumeInfo> list;
    for (DWORD handle : HandleList(KraGetVolumeHandles, 0)) {
        _KRA_VolumeInfo info{};
        _KRA_Error record = KraGetVolumeInfo(0, handle, &info);
        if (record.errorType == 0) {
            list.push_back(info);
        }
        CleanupKraError(&record);
    }
    return list;
}

std::string serialOf(const _KRA_EndDeviceInfo& disk) {
    return DemoNames::Trimmed(disk.serialNo);
}

// The volume with the handle as a new discovery finds it; prints it.
std::optional<_KRA_VolumeInfo> showVolume(DWORD handle) {
    for (const _KRA_VolumeInfo& info : volumes()) {
        if (info.volumeHandle == handle) {
            std::printf("    volume %u \"%s\": %s", static_cast<unsigned>(handle),
                        DemoNames::Trimmed(info.volumeName).c_str(),
                        DemoNames::VolumeState(info.zulState).c_str());
            if (info.migrProgress != 0) {
                std::printf(", %s done", DemoNames::Progress(info.migrProgress).c_str());
            }
            std::printf("\n");
            return info;
        }
    }
    std::printf("    volume %u: not found\n", static_cast<unsigned>(handle));
    return std::nullopt;
}

// Shows the volume until its long change has ended.
void followVolume(DWORD handle) {
    for (int look = 0; look < MAX_LOOKS; ++look) {
        std::optional<_KRA_VolumeInfo> info = showVolume(handle);
        if (!info || info->zulState == KraVolumeStateNormal) {
            return;
        }
    }
}

} // namespace

bool DemonstrateVolumeActions(Sim::SimMachine& machine) {
    std::printf("\nVolume actions through the C API\n");
    std::optional<_KRA_VolumeInfo> chosen;
    for (const _KRA_VolumeInfo& info : volumes()) {
        bool fits = info.systemVolume == 0 && info.zulRaidLevel != Raid0;
        if (fits && (!chosen || std::strcmp(info.volumeName, PREFERRED) == 0)) {
            chosen = info;
        }
    }
    if (!chosen) {
        std::printf("  no redundant volume other than the system's\n");
        return true;
    }
    DWORD volume = chosen->volumeHandle;
    showVolume(volume);

    bool ok = Report(KraVolumeRename(volume, NEW_NAME), "KraVolumeRename");
    // A volume's handle is named after the volume: the renamed one has a new handle.
    for (const _KRA_VolumeInfo& info : volumes()) {
        if (std::strcmp(info.volumeName, NEW_NAME) == 0) {
            volume = info.volumeHandle;
        }
    }
    showVolume(volume);
    ok = Report(KraVolumeVerify(volume, 1), "KraVolumeVerify with repair") && ok;
    followVolume(volume);

    std::vector<_KRA_EndDeviceInfo> all = KraCallReport::EndDevices(0);
    std::optional<_KRA_EndDeviceInfo> member, spare;
    for (const _KRA_EndDeviceInfo& disk : all) {
        if (!member && disk.arrayHandle == chosen->arrayHandle) {
            member = disk;
        }
        if (!spare && disk.controllerHandle == chosen->controllerHandle && disk.arrayHandle == 0 &&
            disk.kraDiskUsage == KraDiskUsagePassThru && disk.kraDiskState == KraDiskStateNormal) {
            spare = disk;
        }
    }
    if (!member || !spare || !FailSimulatedMemberDisk(machine, serialOf(*member))) {
        std::printf("  no member to fail or no free disk to rebuild onto\n");
        return false;
    }
    std::printf("  member disk %u \"%s\" fails\n", static_cast<unsigned>(member->endDeviceHandle),
                serialOf(*member).c_str());
    showVolume(volume);
    std::printf("  rebuild onto the free disk %u \"%s\"\n", static_cast<unsigned>(spare->endDeviceHandle),
                serialOf(*spare).c_str());
    ok = Report(KraVolumeRebuild(volume, spare->endDeviceHandle), "KraVolumeRebuild") && ok;
    followVolume(volume);

    std::vector<DWORD> members;
    for (const _KRA_EndDeviceInfo& disk : KraCallReport::EndDevices(0)) {
        if (disk.arrayHandle == chosen->arrayHandle) {
            members.push_back(disk.endDeviceHandle);
        }
    }
    ok = Report(KraVolumeDelete(volume), "KraVolumeDelete") && ok;
    showVolume(volume);
    std::printf("  disks given back:\n");
    for (const _KRA_EndDeviceInfo& disk : KraCallReport::EndDevices(0)) {
        for (DWORD handle : members) {
            if (disk.endDeviceHandle == handle) {
                std::printf("    disk %u \"%s\": state %s, usage %s, array %s\n",
                            static_cast<unsigned>(handle), serialOf(disk).c_str(),
                            DemoNames::DiskState(disk.kraDiskState).c_str(),
                            DemoNames::DiskUsage(disk.kraDiskUsage).c_str(),
                            DemoNames::Handle(disk.arrayHandle).c_str());
            }
        }
    }
    return ok;
}
