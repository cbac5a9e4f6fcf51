/*
 * Translates the driver's volume records into the C API's volume record and answers the volume
 * calls of that API. A query goes from the session id through RunKraFrame to an internal function,
 * which finds the controller and the volume and hands both to fillVolumeInfo. That function fills
 * the record in a fixed order, because the state and bootable checks read fields written before
 * them. Both checks walk the member disks through forEachMemberRecord, which builds a full
 * end-device record for each disk. The migration check stands apart and looks only at the levels
 * of the volumes on one array.
 */
#include "KraVolumeQueries.h"

#include "BoundedText.h"
#include "ControllerOfObject.h"
#include "HandleList.h"
#include "KraControllerQueries.h"
#include "KraEndDeviceQueries.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "KraRaidQueries.h"
#include "VolumeNameRepair.h"
#include "VolumeRaidLevel.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

using Error = CConsolidatedError;

// A 64-bit constant, so that the product with a size in MB is 64 bits wide; in 32 bits it would
// wrap from 4096 MB on.
constexpr std::uint64_t BYTES_PER_MB = 1ull << 20;
// migrProgress: hundredths of a percent scaled so that 10000 gives nearly 2^32.
constexpr std::uint32_t PROGRESS_SCALE = 429496;
constexpr DWORD FLAG_NOT_INITIALIZED = 0x100, FLAG_LOCKED = 0x2000;
constexpr DWORD INIT_STATE_UNINITIALIZED = 1;

// The raw code is the index into the table, so the order of the entries carries the meaning and
// must not change. Code 2 gives Degraded and code 9 StateChanging; codes from 13 on lie past the
// end and give Unknown.
std::uint32_t volumeStateOfCode(DWORD code) {
    static constexpr std::uint32_t states[] = {
        KraVolumeStateNormal,          KraVolumeStateUninitialized,   KraVolumeStateDegraded,
        KraVolumeStateFailed,          KraVolumeStateUnknownMapState, KraVolumeStateInitializing,
        KraVolumeStateRebuilding,      KraVolumeStateVerifying,       KraVolumeStateGeneralMigration,
        KraVolumeStateStateChanging,   KraVolumeStateVerifyingAndFix, KraVolumeStateDiskReplace,
        KraVolumeStateUnknownMigrType,
    };
    return code < std::size(states) ? states[code] : KraVolumeStateUnknown;
}

// Raw modes 2 and 3 both count as write-through; the C API does not tell them apart.
std::uint32_t cachePolicyOf(BYTE mode) {
    switch (mode) {
    case 0:
        return KraVolumeCachePolicyOff;
    case 1:
        return KraVolumeCachePolicyWriteBack;
    case 2:
    case 3:
        return KraVolumeCachePolicyWriteThrough;
    default:
        return KraVolumeCachePolicyUnknown;
    }
}

// Six raw codes fold into three modes, for example 1 and 3 both into Distributed, so the raw code
// cannot be recovered from the result.
std::uint32_t rwhModeOf(DWORD code) {
    switch (code) {
    case 0:
    case 5:
        return KraRwhModeOff;
    case 1:
    case 3:
        return KraRwhModeDistributed;
    case 2:
    case 4:
        return KraRwhModeJournalingDrive;
    default:
        return KraRwhModeInvalid;
    }
}

// The record's own flag and init state decide first; only then can the reported state rule the
// volume out. It takes the state after mapVolumeState's overrides, so a locked volume whose raw
// code is Degraded is judged as Locked and not ruled out by its state.
bool initializedOf(CIoctlRaidVolumeGroup& record, std::uint32_t state) {
    if ((record.GetVolumeFlags() & FLAG_NOT_INITIALIZED) != 0 ||
        record.GetVolumeInitState() == INIT_STATE_UNINITIALIZED) {
        return false;
    }
    return state != KraVolumeStateDegraded && state != KraVolumeStateFailed &&
           state != KraVolumeStateInitializing && state != KraVolumeStateRebuilding;
}

// Calls visit with the end-device record of each disk of the controller that
// fills without failure and lies on the volume's array; stops when visit
// returns false. A volume without array has no member.
template <typename Visit>
void forEachMemberRecord(Session* session, const Controller& controller, const _KRA_VolumeInfo* info,
                         Visit visit) {
    // Handle 0 means no array. Without this return, disks whose record also holds array handle 0
    // would pass the comparison below as members.
    if (info->arrayHandle == 0) {
        return;
    }
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        _KRA_EndDeviceInfo device{};
        if (Error::IsError(fillEndDeviceInfo(session, controller, *disk, &device)) ||
            device.arrayHandle != info->arrayHandle) {
            continue;
        }
        if (!visit(device)) {
            return;
        }
    }
}

// Finds the disk by comparing serial texts exactly, without trimming. A result of 0 means that the
// configuration names no drive or that no match was found.
DWORD journalingDriveOf(const Controller& controller, CIoctlRaidDeviceCfg& deviceConfig) {
    // One byte longer than a serial and zeroed, so a serial of full length is still terminated for
    // strcmp.
    char serial[Disk::SERIAL_LENGTH + 1] = {};
    deviceConfig.GetJournalingDriveSerial(serial);
    if (serial[0] == '\0') {
        return 0;
    }
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        CIoctlRaidDiskGroup* record = disk->GetRaidDiskGroup();
        if (record == nullptr) {
            break;
        }
        char diskSerial[Disk::SERIAL_LENGTH + 1] = {};
        record->GetSerialNumber(diskSerial, sizeof diskSerial);
        if (std::strcmp(diskSerial, serial) == 0) {
            return disk->GetHandle();
        }
    }
    return 0;
}

} // namespace

// Needs a volume with a volume record, which it dereferences unchecked, and an info whose
// kraRaidLevel and arrayHandle are already filled. The lock flag overrides the state code, and
// only a Normal result at a RAID 0 level is examined further.
std::uint32_t mapVolumeState(Session* session, const Controller& controller, const RaidVolume& volume,
                             const _KRA_VolumeInfo* info) {
    CIoctlRaidVolumeGroup& record = *volume.GetVolumeGroup();
    std::uint32_t state = volumeStateOfCode(record.GetVolumeStateCode());
    if ((record.GetVolumeFlags() & FLAG_LOCKED) != 0) {
        state = KraVolumeStateLocked;
    }
    if (state != KraVolumeStateNormal || (info->kraRaidLevel != Raid0 && info->kraRaidLevel != RaidSDR0)) {
        return state;
    }
    std::uint32_t levels = 0;
    GetControllerRaidLevels(controller, &levels);
    // Levels are single bits tested against the mask of levels the controller supports. If the
    // mask lacks the volume's level, or stayed 0, the member disks are not examined and the state
    // remains Normal.
    if ((levels & info->kraRaidLevel) == 0) {
        return state;
    }
    // One failed member is enough, so the walk stops there. Members whose record cannot be filled
    // are skipped and do not change the state.
    forEachMemberRecord(session, controller, info, [&](const _KRA_EndDeviceInfo& device) {
        if (device.state != KraDiskStateFailed) {
            return true;
        }
        state = KraVolumeStateNonRedundantVolumeFailedDisk;
        return false;
    });
    return state;
}

// Relies on info->arrayHandle being set. Members on hosts 2 and 2 give 1, members on hosts 2 and 3
// give 0. No member at all, or a controller record that cannot be filled, also gives 0.
std::uint32_t isBootableVolume(Session* session, const Controller& controller, const _KRA_VolumeInfo* info) {
    _KRA_ControllerInfo controllerInfo{};
    if (Error::IsError(fillControllerInfo(session, controller, &controllerInfo)) ||
        controllerInfo.controllerType == KraControllerTypeNvme) {
        return 0;
    }
    std::optional<std::uint8_t> host;
    bool shared = true;
    forEachMemberRecord(session, controller, info, [&](const _KRA_EndDeviceInfo& device) {
        // A disk can carry the array's handle with another usage; such a disk has no say in the
        // host comparison.
        if (device.kraDiskUsage != KraDiskUsageArrayMember) {
            return true;
        }
        std::uint8_t memberHost = device.endDeviceAddress.scsiAddress.host;
        // The first member only sets the host; each later one is compared with it, and the first
        // difference ends the walk.
        if (host && *host != memberHost) {
            shared = false;
            return false;
        }
        host = memberHost;
        return true;
    });
    return host.has_value() && shared ? 1 : 0;
}

// The order of the assignments matters. arrayHandle must be set before isBootableVolume and
// mapVolumeState walk the members, kraRaidLevel before mapVolumeState tests it, and kraVolumeState
// before initializedOf judges it. Moving one of them up would make it work on the zeros left by
// memset.
CConsolidatedError fillVolumeInfo(Session* session, const Controller& controller, const RaidVolume& volume,
                                  _KRA_VolumeInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->volumeHandle = volume.GetHandle();
    info->controllerHandle = controller.GetHandle();
    CIoctlRaidVolumeGroup* record = volume.GetVolumeGroup();
    CIoctlRaidDeviceCfg* deviceConfig = volume.GetDeviceConfig();
    if (record != nullptr && deviceConfig != nullptr) {
        record->GetSerialNumber(info->volumeName, sizeof info->volumeName);
        deviceConfig->GetDeviceSerialNumber(info->deviceSerialNumber);
        // The getter is not told the buffer size, so the last byte is set here to guarantee a
        // terminator.
        info->deviceSerialNumber[sizeof info->deviceSerialNumber - 1] = '\0';
        info->arrayHandle = volume.GetArray() != nullptr ? volume.GetArray()->GetHandle() : 0;
        info->arrayOrdinal = record->GetArrayOrd();

        info->cachePolicy = cachePolicyOf(deviceConfig->GetCacheMode());
        info->zulRwhMode = rwhModeOf(deviceConfig->GetRwhModeCode());
        info->logicalSectorSize = record->GetBytesPerBlock();
        info->migrating = record->IsMigrationInProgress() ? 1 : 0;
        // Half done arrives as 5000 and gives 5000 * 429496 = 2147480000. The full 10000 gives
        // 4294960000, just below 2^32; 10001 would already wrap.
        info->migrProgress = static_cast<std::uint32_t>(deviceConfig->GetMigrPercent() * PROGRESS_SCALE);
        info->numDisks = record->GetNumMemberDisks();
        info->physicalSectorSize = record->GetBytesPerPhysBlock();
        // The value is half the size in KB: a 128 KB strip is reported as 64.
        info->stripSize = record->GetStripSizeInKB() / 2;
        CIoctlRaidDeviceInfo* deviceInfo = volume.GetDeviceInfo();
        info->systemVolume = deviceInfo != nullptr && deviceInfo->IsSystemVolume() ? 1 : 0;
        info->bootableVolume = isBootableVolume(session, controller, info);
        info->totalSize = record->GetSizeInMB() * BYTES_PER_MB;
        info->verifyBadBlocks = deviceConfig->GetVerifyBadBlocks();
        info->verifyErrors = deviceConfig->GetVerifyErrors();

        VolumeRaidLevel level = mapVolumeRaidLevel(volume);
        info->kraRaidLevel = level.kraRaidLevel;
        info->zulRaidLevel = level.zulRaidLevel;
        info->meboSyncSetting = level.meboSyncSetting;
        // The bootable check above does not depend on the level, but this call does, so it has to
        // stay below the three level assignments.
        info->kraVolumeState = mapVolumeState(session, controller, volume, info);
        info->zulState = info->kraVolumeState;
        info->initialized = initializedOf(*record, info->kraVolumeState) ? 1 : 0;

        info->journalingDriveHandle = journalingDriveOf(controller, *deviceConfig);
    }
    return ensureUniqueVolumeSerials(session);
}

// The lookup covers the whole session and does not check the controller. The caller must pass the
// controller that owns the volume, since its handle and its disks go into the record.
CConsolidatedError getVolumeByHandle(Session* session, const Controller& controller, DWORD volumeHandle,
                                     _KRA_VolumeInfo* info) {
    RaidVolume* volume = session->GetVolumeByHandle(volumeHandle);
    if (volume == nullptr) {
        return KraErrors::Make(Error::GENERAL_ERROR_NULL_PARAMETER, "couldn't get volume");
    }
    return fillVolumeInfo(session, controller, *volume, info);
}

CConsolidatedError internalKraGetVolumeInfo(Session* session, DWORD volumeHandle, _KRA_VolumeInfo* info) {
    Controller* controller = nullptr;
    Error error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    return getVolumeByHandle(session, *controller, volumeHandle, info);
}

// Only the texts and the lambda that lists one controller's volumes are specific to volumes; the
// caller's buffer and count go to the shared helper unchanged.
CConsolidatedError internalKraGetVolumeHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    static const HandleList::Texts texts = {"NULL Session passed into internalKraGetVolumeHandles",
                                            "Buffer to fill the Volume handles was too small",
                                            "Insufficient handle count passed into get Volume handles\n"};
    return HandleList::FillPerController(
        session, handleList, handleCount, texts,
        [](const Controller& controller) { return HandleList::HandlesOf(controller.GetVolumes()); },
        &HandleList::EntryCountBound);
}

// One RAID 1 volume on the array refuses the migration at once, whatever the other volumes are. A
// null session finds nothing and so ends in the invalid handle error.
CConsolidatedError internalKraCheckArrayForSupportedMigration(Session* session, DWORD arrayHandle) {
    bool found = false;
    if (session != nullptr) {
        for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
            for (const std::unique_ptr<RaidVolume>& volume : controller->GetVolumes()) {
                // Volumes lacking a record or an array are passed over, so an array whose volumes
                // are all like that counts as not found.
                if (volume->GetVolumeGroup() == nullptr || volume->GetDeviceConfig() == nullptr ||
                    volume->GetArray() == nullptr || volume->GetArray()->GetHandle() != arrayHandle) {
                    continue;
                }
                found = true;
                if (mapVolumeRaidLevel(*volume).zulRaidLevel == Raid1) {
                    return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED, "Migration is not supported");
                }
            }
        }
    }
    if (found) {
        return Error();
    }
    char message[1025];
    // The handle is printed as a signed number: 0xFFFFFFFF appears as -1.
    std::snprintf(message, sizeof message,
                  "Invalid Handle passed in to internalKraCheckArrayForSupportedMigration, Received: %d",
                  static_cast<int>(arrayHandle));
    return KraErrors::Make(Error::GENERAL_ERROR_INVALID_VALUE, message);
}

_KRA_Error KraGetVolumeHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetVolumeHandles(session, handleList, handleCount);
    });
}

// The lambda captures by reference, and the frame supplies the session that belongs to the id.
_KRA_Error KraGetVolumeInfo(DWORD sessionId, DWORD volumeHandle, _KRA_VolumeInfo* info) {
    return RunKraFrame(
        sessionId, [&](Session* session) { return internalKraGetVolumeInfo(session, volumeHandle, info); });
}
