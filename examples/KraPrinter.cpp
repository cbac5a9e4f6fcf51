#include "KraPrinter.h"

#include "DemoNames.h"
#include "DemoOutput.h"
#include "KraCallReport.h"

#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraSystemQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/LegacyScsiAddressMap.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set by check and cleared only at the start of PrintThroughCApi, so one failure anywhere makes
// the whole run count as failed. It has no lock: run one walk at a time.
bool failed = false;

// Reports a failed call on stderr and releases the record's texts.
bool check(_KRA_Error record, const char* call) {
    bool ok = record.errorType == 0;
    if (!ok) {
        DemoOutput::Error("%s failed: %s %s", call, KraCallReport::Failure(record).c_str(),
                          KraCallReport::Narrow(record.errorMessage).c_str());
        failed = true;
    }
    CleanupKraError(&record);
    return ok;
}

// Only objects of the kind are printed on a small machine; on a large one, their count.
void printCount(std::size_t count, const char* kind) {
    if (!DemoOutput::EachObject()) {
        DemoOutput::Line("  %zu %s", count, kind);
    }
}

// The volume and end-device queries read the controllers anew on every call, so
// on a large machine they take long: now and then a line says how far they are.
void printProgress(std::size_t done, std::size_t total, const char* kind) {
    std::size_t step = std::max<std::size_t>(total / 8, 1);
    if (!DemoOutput::EachObject() && (done % step == 0 || done == total)) {
        DemoOutput::Line("    %zu of %zu %s read", done, total, kind);
    }
}

std::vector<DWORD> list(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session, const char* call) {
    _KRA_Error failure{};
    std::vector<DWORD> handles = KraCallReport::HandleList(function, session, &failure);
    check(failure, call);
    return handles;
}

const char* supported(std::uint32_t flag) {
    return flag != 0 ? "supported" : "not supported";
}

// A feature that can be switched on: "not supported", "on" or "off".
std::string switchable(std::uint32_t support, std::uint32_t enabled) {
    return support == 0 ? "not supported" : enabled != 0 ? "on" : "off";
}

void printControllers(DWORD session) {
    std::vector<DWORD> handles = list(KraGetControllerHandles, session, "KraGetControllerHandles");
    printCount(handles.size(), "controllers");
    for (std::uint32_t handle : handles) {
        _KRA_ControllerInfo info{};
        if (!check(KraGetControllerInfo(session, handle, &info), "KraGetControllerInfo") ||
            !DemoOutput::EachObject()) {
            continue;
        }
        std::printf("  controller %u  %s  (type %s, family %s)\n", handle,
                    DemoNames::Trimmed(info.controllerName).c_str(),
                    DemoNames::ControllerType(info.controllerType).c_str(),
                    DemoNames::ControllerFamily(info.controllerFamily).c_str());
        std::printf("      PCI %04X:%04X subsystem %04X:%04X rev %02X subclass %02X\n",
                    info.hardwareVer.vendorId, info.hardwareVer.deviceId, info.hardwareVer.subVendorId,
                    info.hardwareVer.subSystemId, info.hardwareVer.hardwareRevisionId,
                    info.hardwareVer.subClassCode);
        std::printf("      driver %s  option ROM %s  ports %u  disks %u  RAID info %s\n",
                    DemoNames::Trimmed(info.driverVer).c_str(),
                    DemoNames::Trimmed(info.prebootManagerVer).c_str(), info.totalNumberOfPorts,
                    info.totalSupportedDisks, DemoNames::Handle(info.raidInfoHandle).c_str());
        std::printf(
            "      read patrol %s  ROHI %s  mark as spare %s  volume cache policy %s  clean boot %s\n",
            switchable(info.readPatrolSupport, info.readPatrolEnabled).c_str(),
            switchable(info.rohiSupport, info.rohiEnabled).c_str(), supported(info.markAsSpareSupport),
            supported(info.volumeSetCachePolicySupport), DemoNames::YesNo(info.isCleanBoot).c_str());
    }
}

void printRaidInfos(DWORD session) {
    static const std::uint32_t levels[] = {Raid0, Raid1, Raid10, Raid5, Raid6, RaidMebo, Raid1E, RaidSDR0};
    std::vector<DWORD> handles = list(KraGetRaidInfoHandles, session, "KraGetRaidInfoHandles");
    printCount(handles.size(), "RAID infos");
    for (std::uint32_t handle : handles) {
        _KRA_RaidInfo info{};
        if (!check(KraGetRaidInfo(session, handle, &info), "KraGetRaidInfo") || !DemoOutput::EachObject()) {
            continue;
        }
        std::printf(
            "  RAID info %u  RAID %s  disks per array %u  disks %u  volumes per array %u  volumes %u\n",
            handle, info.raidEnabled != 0 ? "enabled" : "disabled", info.maxDisksPerArray,
            info.maxRaidDisksSupported, info.maxVolumesPerArray, info.maxVolumesPerHba);
        for (std::uint32_t level : levels) {
            _KRA_RaidLevelInfo levelInfo{};
            if (!check(KraGetRaidLevelInfo(session, handle, static_cast<_KRA_RaidLevel>(level), &levelInfo),
                       "KraGetRaidLevelInfo") ||
                (levelInfo.isSupported == 0 && levelInfo.isCreated == 0)) {
                continue;
            }
            std::printf("      %-8s %s%s  disks %u-%u  strip %s (allowed %s)  migrates to %s\n",
                        DemoNames::RaidLevel(level).c_str(), supported(levelInfo.isSupported),
                        levelInfo.isCreated != 0 ? ", in use" : "", levelInfo.minDisks, levelInfo.maxDisks,
                        DemoNames::StripSize(levelInfo.defaultStripSize).c_str(),
                        DemoNames::StripSizes(levelInfo.stripSizesSupported).c_str(),
                        DemoNames::RaidLevels(levelInfo.migrTargets).c_str());
        }
    }
}

void printPorts(DWORD session) {
    std::vector<DWORD> handles = list(KraGetPortHandles, session, "KraGetPortHandles");
    printCount(handles.size(), "ports");
    for (std::uint32_t handle : handles) {
        _KRA_PortInfo info{};
        if (!check(KraGetPortInfo(session, handle, &info), "KraGetPortInfo") || !DemoOutput::EachObject()) {
            continue;
        }
        const _ZUL_ScsiAddress& address = info.portAddress.scsiAddress;
        std::printf("  port %u  %s %u  SCSI %u:%u:%u:%u  connected to %s\n", handle,
                    info.localDeviceType == KraDeviceTypeController ? "controller" : "disk",
                    info.localDeviceHandle, address.host, address.bus, address.target, address.lun,
                    DemoNames::Handle(info.connectedToPort).c_str());
    }
}

void printPhys(DWORD session) {
    std::vector<DWORD> handles = list(KraGetPhyHandles, session, "KraGetPhyHandles");
    printCount(handles.size(), "phys");
    for (std::uint32_t handle : handles) {
        _KRA_PhyInfo info{};
        if (!check(KraGetPhyInfo(session, handle, &info), "KraGetPhyInfo") || !DemoOutput::EachObject()) {
            continue;
        }
        std::printf("  phy %u  %s %u  %s  port %u  negotiated %s of %s", handle,
                    info.deviceType == KraDeviceTypeController ? "controller" : "disk", info.deviceHandle,
                    DemoNames::PhyProtocol(info.protocol).c_str(), info.associatedPort,
                    DemoNames::PhySpeed(info.negotiatedLinkSpeed).c_str(),
                    DemoNames::PhySpeed(info.maxHWLinkSpeed).c_str());
        if (info.linkWidth != 0) {
            std::printf("  x%u", info.linkWidth);
        }
        std::printf("%s%s\n", info.isExternal != 0 ? "  external" : "",
                    info.hotPlugCap != 0 ? "  hot-plug" : "");
    }
}

void printSystemInfo() {
    _KRA_SystemInfo info{};
    if (!check(KraGetSystemInfo(&info), "KraGetSystemInfo")) {
        return;
    }
    std::printf("  system: interface %u.%u, library %s, %u sessions; enterprise %s, e-mail disabled %s, "
                "read patrol %s, write-back cache %s, write-hole closing %s, spanning %s, NVMe %s\n",
                info.interfaceVersionMajor, info.interfaceVersionMinor,
                DemoNames::Trimmed(info.libraryVersion).c_str(), info.maxSessions,
                DemoNames::YesNo(info.isEnterprise).c_str(), DemoNames::YesNo(info.isEmailDisabled).c_str(),
                DemoNames::YesNo(info.isReadPatrolEnabled).c_str(),
                DemoNames::YesNo(info.isVolumeWriteBackCacheEnabled).c_str(),
                DemoNames::YesNo(info.isCloseRaidWriteHoleEnabled).c_str(),
                DemoNames::YesNo(info.isHoxEnabled).c_str(), DemoNames::YesNo(info.isNvmeEnabled).c_str());
    _KRA_StorageFilterInfo filter{};
    if (check(KraGetStorageFilterInfo(&filter), "KraGetStorageFilterInfo")) {
        std::printf("  storage filter: %s\n", filter.isPresent != 0 ? "present" : "none");
    }
}

void printArrays(DWORD session) {
    std::vector<DWORD> handles = list(KraGetArrayHandles, session, "KraGetArrayHandles");
    printCount(handles.size(), "arrays");
    for (std::uint32_t handle : handles) {
        _KRA_ArrayInfo info{};
        if (!check(KraGetArrayInfo(session, handle, &info), "KraGetArrayInfo") || !DemoOutput::EachObject()) {
            continue;
        }
        std::printf("  array %u: %s, state %s, %u disks, %u volumes, %s, %s free, write cache %s, "
                    "controller %u\n",
                    info.arrayHandle, DemoNames::Trimmed(info.name).c_str(),
                    DemoNames::ArrayState(info.state).c_str(), info.numDisks, info.numVolumes,
                    DemoNames::Bytes(info.totalSize).c_str(), DemoNames::Bytes(info.freeSize).c_str(),
                    DemoNames::WriteCachePolicy(info.writeCachePolicy).c_str(), info.controllerHandle);
    }
}

void printVolume(const _KRA_VolumeInfo& info) {
    std::printf("  volume %u: \"%s\" %s, state %s, %s, strip %s, %u disks, array %s, system %s, bootable %s, "
                "initialised %s, controller %u\n",
                info.volumeHandle, DemoNames::Trimmed(info.volumeName).c_str(),
                DemoNames::RaidLevel(info.kraRaidLevel).c_str(),
                DemoNames::VolumeState(info.kraVolumeState).c_str(), DemoNames::Bytes(info.totalSize).c_str(),
                DemoNames::StripSize(info.stripSize).c_str(), info.numDisks,
                DemoNames::Handle(info.arrayHandle).c_str(), DemoNames::YesNo(info.systemVolume).c_str(),
                DemoNames::YesNo(info.bootableVolume).c_str(), DemoNames::YesNo(info.initialized).c_str(),
                info.controllerHandle);
}

// A volume query that finds two volumes of one name renames the later one and
// populates the session again, so the handles listed before no longer resolve:
// the volumes not yet printed are read again from a new list.
void printVolumes(DWORD session) {
    std::vector<DWORD> handles = list(KraGetVolumeHandles, session, "KraGetVolumeHandles");
    printCount(handles.size(), "volumes");
    std::vector<DWORD> printed;
    bool listedAgain = false;
    for (std::size_t index = 0; index < handles.size(); ++index) {
        _KRA_VolumeInfo info{};
        _KRA_Error record = KraGetVolumeInfo(session, handles[index], &info);
        printProgress(index + 1, handles.size(), "volumes");
        if (record.errorType != 0 && !listedAgain) {
            std::vector<DWORD> current = list(KraGetVolumeHandles, session, "KraGetVolumeHandles");
            if (std::find(current.begin(), current.end(), handles[index]) == current.end()) {
                CleanupKraError(&record);
                listedAgain = true;
                std::printf(
                    "  volume %u: its handle is gone; the query repaired a duplicate volume name and read "
                    "the controllers again, so the volumes are listed again\n",
                    static_cast<unsigned>(handles[index]));
                handles = current;
                index = static_cast<std::size_t>(-1);
                continue;
            }
        }
        if (!check(record, "KraGetVolumeInfo") ||
            std::find(printed.begin(), printed.end(), info.volumeHandle) != printed.end()) {
            continue;
        }
        printed.push_back(info.volumeHandle);
        if (DemoOutput::EachObject()) {
            printVolume(info);
        }
    }
}

void printEndDevices(DWORD session) {
    std::vector<DWORD> handles = list(KraGetEndDeviceHandles, session, "KraGetEndDeviceHandles");
    printCount(handles.size(), "end devices");
    std::size_t done = 0;
    for (std::uint32_t handle : handles) {
        _KRA_EndDeviceInfo info{};
        bool read = check(KraGetEndDeviceInfo(session, handle, &info), "KraGetEndDeviceInfo");
        printProgress(++done, handles.size(), "end devices");
        if (!read || !DemoOutput::EachObject()) {
            continue;
        }
        const _ZUL_ScsiAddress& address = info.endDeviceAddress.scsiAddress;
        std::printf("  end device %u: \"%s\" \"%s\" firmware \"%s\", %s, %s, state %s, usage %s, "
                    "array %s, SCSI %u:%u:%u:%u, controller %u\n",
                    info.endDeviceHandle, DemoNames::Trimmed(info.serialNo).c_str(),
                    DemoNames::Trimmed(info.model).c_str(), DemoNames::Trimmed(info.firmware).c_str(),
                    DemoNames::DiskType(info.diskType).c_str(), DemoNames::Bytes(info.totalSize).c_str(),
                    DemoNames::DiskState(info.state).c_str(), DemoNames::DiskUsage(info.usage).c_str(),
                    DemoNames::Handle(info.arrayHandle).c_str(), address.host, address.bus, address.target,
                    address.lun, info.controllerHandle);
    }
}

void printLegacyAddressMap() {
    auto map = _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot();
    printCount(map.size(), "legacy SCSI addresses");
    if (!DemoOutput::EachObject()) {
        return;
    }
    for (const auto& [legacy, current] : map) {
        std::printf("  legacy SCSI %u:%u:%u:%u -> %u:%u:%u:%u\n", legacy.host, legacy.bus, legacy.target,
                    legacy.lun, current.host, current.GetBus(), current.GetTarget(), current.GetLun());
    }
}

} // namespace

bool PrintThroughCApi() {
    failed = false;
    DemoOutput::Line("C API:");
    printSystemInfo();
    if (!check(KraInitialize(), "KraInitialize")) {
        return false;
    }
    DWORD session = 0;
    if (check(KraSessionOpen(&session), "KraSessionOpen")) {
        DemoOutput::Line("  session %u", static_cast<unsigned>(session));
        printControllers(session);
        printRaidInfos(session);
        printPorts(session);
        printPhys(session);
        printArrays(session);
        printVolumes(session);
        printEndDevices(session);
        printLegacyAddressMap();
        check(KraSessionClose(session), "KraSessionClose");
    }
    check(KraFinalize(), "KraFinalize");
    return !failed;
}
