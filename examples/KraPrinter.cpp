#include "KraPrinter.h"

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

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool failed = false;

// Reports a failed call and releases the record's texts.
bool check(_KRA_Error record, const char* call) {
    bool ok = record.errorType == 0;
    if (!ok) {
        std::string message;
        for (const WCHAR* text = record.errorMessage; text != nullptr && *text != 0; ++text) {
            message.push_back(static_cast<char>(*text));
        }
        std::printf("  %s failed: status %u, code 0x%08X %s\n", call, static_cast<unsigned>(record.status),
                    record.errorCode, message.c_str());
        failed = true;
    }
    CleanupKraError(&record);
    return ok;
}

// A list too small for the complete list reports the number it needs: ask
// again with that many.
std::vector<DWORD> list(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session, const char* call) {
    std::vector<DWORD> handles(64);
    DWORD count = static_cast<DWORD>(handles.size());
    _KRA_Error record = function(session, handles.data(), &count);
    if (record.errorType != 0 && count > handles.size()) {
        CleanupKraError(&record);
        handles.resize(count);
        record = function(session, handles.data(), &count);
    }
    if (!check(record, call)) {
        return {};
    }
    handles.resize(count);
    return handles;
}

const char* speedName(std::uint32_t code) {
    static const char* names[] = {"unknown", "1.5 Gb/s", "3 Gb/s", "6 Gb/s", "PCIe gen 1",
                                  "PCIe gen 2", "PCIe gen 3", "16 Gb/s", "PCIe gen 4"};
    return code < std::size(names) ? names[code] : "?";
}

const char* levelName(std::uint32_t level) {
    switch (level) {
    case Raid0:
        return "RAID 0";
    case Raid1:
        return "RAID 1";
    case Raid10:
        return "RAID 10";
    case Raid5:
        return "RAID 5";
    case RaidMebo:
        return "recovery";
    case RaidSDR0:
        return "single-disk RAID 0";
    default:
        return "other";
    }
}

void printControllers(DWORD session) {
    for (std::uint32_t handle : list(KraGetControllerHandles, session, "KraGetControllerHandles")) {
        _KRA_ControllerInfo info{};
        if (!check(KraGetControllerInfo(session, handle, &info), "KraGetControllerInfo")) {
            continue;
        }
        std::printf("  controller %u  %s  (type %u, family %u)\n", handle, info.controllerName, info.controllerType,
                    info.controllerFamily);
        std::printf("      PCI %04X:%04X subsystem %04X:%04X rev %02X subclass %02X\n", info.hardwareVer.vendorId,
                    info.hardwareVer.deviceId, info.hardwareVer.subVendorId, info.hardwareVer.subSystemId,
                    info.hardwareVer.hardwareRevisionId, info.hardwareVer.subClassCode);
        std::printf("      driver %s  option ROM %s  ports %u  disks %u  RAID info %u\n", info.driverVer,
                    info.prebootManagerVer, info.totalNumberOfPorts, info.totalSupportedDisks, info.raidInfoHandle);
        std::printf("      read patrol %u/%u  ROHI %u/%u  spare %u  cache policy %u  clean boot %u\n",
                    info.readPatrolSupport, info.readPatrolEnabled, info.rohiSupport, info.rohiEnabled,
                    info.markAsSpareSupport, info.volumeSetCachePolicySupport, info.isCleanBoot);
    }
}

void printRaidInfos(DWORD session) {
    static const std::uint32_t levels[] = {Raid0, Raid1, Raid10, Raid5, Raid6, RaidMebo, Raid1E, RaidSDR0};
    for (std::uint32_t handle : list(KraGetRaidInfoHandles, session, "KraGetRaidInfoHandles")) {
        _KRA_RaidInfo info{};
        if (!check(KraGetRaidInfo(session, handle, &info), "KraGetRaidInfo")) {
            continue;
        }
        std::printf("  RAID info %u  enabled %u  disks per array %u  disks %u  volumes per array %u  volumes %u\n",
                    handle, info.raidEnabled, info.maxDisksPerArray, info.maxRaidDisksSupported,
                    info.maxVolumesPerArray, info.maxVolumesPerHba);
        for (std::uint32_t level : levels) {
            _KRA_RaidLevelInfo levelInfo{};
            if (!check(KraGetRaidLevelInfo(session, handle, static_cast<_KRA_RaidLevel>(level), &levelInfo),
                       "KraGetRaidLevelInfo") ||
                (levelInfo.isSupported == 0 && levelInfo.isCreated == 0)) {
                continue;
            }
            std::printf("      %-18s supported %u  in use %u  disks %u-%u  strip 0x%X of 0x%X  migrates to 0x%X\n",
                        levelName(level), levelInfo.isSupported, levelInfo.isCreated, levelInfo.minDisks,
                        levelInfo.maxDisks, levelInfo.defaultStripSize, levelInfo.stripSizesSupported,
                        levelInfo.migrTargets);
        }
    }
}

void printPorts(DWORD session) {
    for (std::uint32_t handle : list(KraGetPortHandles, session, "KraGetPortHandles")) {
        _KRA_PortInfo info{};
        if (!check(KraGetPortInfo(session, handle, &info), "KraGetPortInfo")) {
            continue;
        }
        const _ZUL_ScsiAddress& address = info.portAddress.scsiAddress;
        std::printf("  port %u  %s %u  SCSI %u:%u:%u:%u  connected to %u\n", handle,
                    info.localDeviceType == KraDeviceTypeController ? "controller" : "disk", info.localDeviceHandle,
                    address.host, address.bus, address.target, address.lun, info.connectedToPort);
    }
}

void printPhys(DWORD session) {
    for (std::uint32_t handle : list(KraGetPhyHandles, session, "KraGetPhyHandles")) {
        _KRA_PhyInfo info{};
        if (!check(KraGetPhyInfo(session, handle, &info), "KraGetPhyInfo")) {
            continue;
        }
        std::printf("  phy %u  %s %u  %s  port %u  negotiated %s of %s", handle,
                    info.deviceType == KraDeviceTypeController ? "controller" : "disk", info.deviceHandle,
                    info.protocol == KraPhyProtocolNvme ? "NVMe" : "SATA", info.associatedPort,
                    speedName(info.negotiatedLinkSpeed), speedName(info.maxHWLinkSpeed));
        if (info.linkWidth != 0) {
            std::printf("  x%u", info.linkWidth);
        }
        std::printf("%s%s\n", info.isExternal != 0 ? "  external" : "", info.hotPlugCap != 0 ? "  hot-plug" : "");
    }
}

void printSystemInfo() {
    _KRA_SystemInfo info{};
    if (!check(KraGetSystemInfo(&info), "KraGetSystemInfo")) {
        return;
    }
    std::printf("  system: interface %u.%u, library %s, %u sessions; enterprise %u, e-mail off %u, read patrol %u, "
                "write-back cache %u, write-hole closing %u, spanning %u, NVMe %u\n",
                info.interfaceVersionMajor, info.interfaceVersionMinor, info.libraryVersion, info.maxSessions,
                info.isEnterprise, info.isEmailDisabled, info.isReadPatrolEnabled, info.isVolumeWriteBackCacheEnabled,
                info.isCloseRaidWriteHoleEnabled, info.isHoxEnabled, info.isNvmeEnabled);
    _KRA_StorageFilterInfo filter{};
    if (check(KraGetStorageFilterInfo(&filter), "KraGetStorageFilterInfo")) {
        std::printf("  storage filter present: %u\n", filter.isPresent);
    }
}

void printArrays(DWORD session) {
    for (std::uint32_t handle : list(KraGetArrayHandles, session, "KraGetArrayHandles")) {
        _KRA_ArrayInfo info{};
        if (!check(KraGetArrayInfo(session, handle, &info), "KraGetArrayInfo")) {
            continue;
        }
        std::printf("  array %u: %s, state %u, %u disks, %u volumes, %llu of %llu MB free, write cache %s, "
                    "controller %u\n",
                    info.arrayHandle, info.name, info.state, info.numDisks, info.numVolumes,
                    static_cast<unsigned long long>(info.freeSize >> 20),
                    static_cast<unsigned long long>(info.totalSize >> 20),
                    info.writeCachePolicy == KraWriteCachePolicyOn ? "on" : "off", info.controllerHandle);
    }
}

void printVolumes(DWORD session) {
    for (std::uint32_t handle : list(KraGetVolumeHandles, session, "KraGetVolumeHandles")) {
        _KRA_VolumeInfo info{};
        if (!check(KraGetVolumeInfo(session, handle, &info), "KraGetVolumeInfo")) {
            continue;
        }
        std::printf("  volume %u: \"%s\" %s, state %u, %llu MB, strip code 0x%X, %u disks, array %u, "
                    "system %u, bootable %u, initialised %u, controller %u\n",
                    info.volumeHandle, info.volumeName, levelName(info.kraRaidLevel), info.kraVolumeState,
                    static_cast<unsigned long long>(info.totalSize >> 20), info.stripSize, info.numDisks,
                    info.arrayHandle, info.systemVolume, info.bootableVolume, info.initialized,
                    info.controllerHandle);
    }
}

void printEndDevices(DWORD session) {
    for (std::uint32_t handle : list(KraGetEndDeviceHandles, session, "KraGetEndDeviceHandles")) {
        _KRA_EndDeviceInfo info{};
        if (!check(KraGetEndDeviceInfo(session, handle, &info), "KraGetEndDeviceInfo")) {
            continue;
        }
        const _ZUL_ScsiAddress& address = info.endDeviceAddress.scsiAddress;
        std::printf("  end device %u: \"%s\" \"%s\" firmware \"%s\", type %u, %llu bytes, state %u, usage %u, "
                    "array %u, SCSI %u:%u:%u:%u, controller %u\n",
                    info.endDeviceHandle, info.serialNo, info.model, info.firmware, info.diskType,
                    static_cast<unsigned long long>(info.totalSize), info.state, info.usage, info.arrayHandle,
                    address.host, address.bus, address.target, address.lun, info.controllerHandle);
    }
}

void printLegacyAddressMap() {
    for (const auto& [legacy, current] : _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot()) {
        std::printf("  legacy SCSI %u:%u:%u:%u -> %u:%u:%u:%u\n", legacy.host, legacy.bus, legacy.target, legacy.lun,
                    current.host, current.GetBus(), current.GetTarget(), current.GetLun());
    }
}

} // namespace

const char* RaidLevelName(unsigned level) { return levelName(level); }

bool PrintThroughCApi() {
    failed = false;
    std::printf("C API:\n");
    printSystemInfo();
    if (!check(KraInitialize(), "KraInitialize")) {
        return false;
    }
    DWORD session = 0;
    if (check(KraSessionOpen(&session), "KraSessionOpen")) {
        std::printf("  session %u\n", static_cast<unsigned>(session));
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
