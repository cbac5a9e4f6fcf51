// The shared worker of the volume changes: the rules in their order (the first
// that fails ends the change, nothing written), then the claims of the added
// disks, the new-volume record and the parse and execute triggers.
#include "VolumeModifyActions.h"

#include "ActionDeviceLock.h"
#include "ActionRefusal.h"
#include "CreateModifyParams.h"
#include "DiskActions.h"
#include "TransactionSteps.h"
#include "VolumePolicies.h"

#include "api/ApiHandles.h"
#include "api/ControllerOfObject.h"
#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/RaidLevelTable.h"
#include "model/VolumeTransaction.h"

#include <algorithm>
#include <vector>

namespace {

using Error = CConsolidatedError;
using ActionRefusal::Refuse;

constexpr DWORD END_DEVICE_LIST_CAPACITY = 256;
constexpr std::uint64_t TWO_TB = 1ull << 41;
constexpr std::uint32_t RWH_PROTECTED_FIRST = 1, RWH_PROTECTED_LAST = 4;

Error withDebug(Error error, const char* debug) {
    error.AddDebugInformation(debug);
    return error;
}

Error refuseWithDebug(DWORD status, const char* debug) {
    return withDebug(Refuse(status), debug);
}

// Every disk handle of the session. A list too small for the machine reports
// the number it needs; it is asked again once with that number.
Error endDeviceHandles(Session* session, std::vector<DWORD>& handles) {
    handles.assign(END_DEVICE_LIST_CAPACITY, 0);
    DWORD count = END_DEVICE_LIST_CAPACITY;
    Error error = internalKraGetEndDeviceHandles(session, handles.data(), &count);
    if (Error::IsError(error) && count > END_DEVICE_LIST_CAPACITY) {
        handles.assign(count, 0);
        error = internalKraGetEndDeviceHandles(session, handles.data(), &count);
    }
    handles.resize(Error::IsError(error) ? 0 : std::min<std::size_t>(count, handles.size()));
    return error;
}

// What the rules take from the members of the volume's array.
struct Members {
    std::uint64_t smallest = 0;
    bool gpt = false;
    bool dualDriveCard = false;
    _KRA_EndDeviceInfo reference{}; // the first member in use as array member
};

Error readMembers(Session* session, const std::vector<DWORD>& handles, DWORD arrayHandle, Members& members) {
    bool any = false;
    bool referenceFound = false;
    for (DWORD handle : handles) {
        _KRA_EndDeviceInfo device{};
        Error error = internalKraGetEndDeviceInfo(session, handle, &device);
        if (Error::IsError(error)) {
            return withDebug(error, "Disk is invalid(?) in internalKraVolumeModify");
        }
        if (device.arrayHandle != arrayHandle) {
            continue;
        }
        members.smallest = any ? std::min(members.smallest, device.totalSize) : device.totalSize;
        any = true;
        members.gpt = members.gpt || device.partitionTableType == KraPartitionTableTypeGpt;
        members.dualDriveCard = members.dualDriveCard || device.isx8A != 0 || device.isx8B != 0;
        if (!referenceFound && device.kraDiskUsage == KraDiskUsageArrayMember) {
            members.reference = device;
            referenceFound = true;
        }
    }
    return Error();
}

// Rules 7 a to i for one added disk.
Error checkAddedDisk(Session* session, const Controller* controller, DWORD disk,
                     const _KRA_VolumeInfo& volume, const Members& members, std::uint32_t raidLevel,
                     bool expand) {
    Controller* owner = nullptr;
    Error error = getControllerOfDisk(session, disk, &owner);
    if (Error::IsError(error)) {
        return withDebug(error, "Disk not found in internalKraVolumeModify");
    }
    if (owner != controller) {
        return Refuse(ActionRefusal::UNFIT_DISK, "Disks on different controllers");
    }
    _KRA_EndDeviceInfo device{};
    error = internalKraGetEndDeviceInfo(session, disk, &device);
    if (Error::IsError(error)) {
        return withDebug(error, "Invalid disk in internalKraVolumeModify");
    }
    if (device.arrayHandle != 0 || device.deviceType != KraEndDeviceTypeDisk ||
        device.kraDiskState != KraDiskStateNormal || device.systemDisk == 1 ||
        device.kraDiskUsage != KraDiskUsagePassThru) {
        return Refuse(ZUL_STATUS_INVALID_STATE, "Disk cannot be used!");
    }
    if (device.totalSize < members.smallest) {
        return Refuse(ZUL_STATUS_DISK_TOO_SMALL, "Disk too small!");
    }
    if (raidLevel != Raid0 && (device.isx8A != 0 || device.isx8B != 0)) {
        return Refuse(
            ZUL_STATUS_INVALID_RAID_LEVEL,
            "Cannot modify a volume. The selected drive(s) consists of two SSD drives behind a switch on a "
            "single card. Cannot be used in RAID 1, RAID 5 and RAID 10.");
    }
    if (device.blockSize != volume.logicalSectorSize) {
        return Refuse(ZUL_STATUS_INVALID_LOGICAL_SECTOR_SIZE,
                      "Cannot modify a volume. Selected drives have different logical sector size.");
    }
    if (volume.systemVolume != 0 &&
        device.endDeviceAddress.scsiAddress.host != members.reference.endDeviceAddress.scsiAddress.host) {
        return Refuse(
            ActionRefusal::UNFIT_DISK,
            "Cannot modify a system volume. Selected drives are connected to different HOX controller.");
    }
    if (device.diskType != members.reference.diskType) {
        return Refuse(ZUL_STATUS_INVALID_STATE,
                      "Cannot modify a volume. Selected drives are connected to different controllers.");
    }
    // The array record's words 9 and 10 that the array info shows as its smallest
    // disk size hold the array's identifier, which says nothing of sizes: the
    // smallest member's size is the least a disk needs to join.
    if (!expand && device.totalSize < members.smallest) {
        return Refuse(ZUL_STATUS_INVALID_PARAMETER,
                      "Could not add the given disk as it is smaller than the minimum "
                      "size necessary for the array");
    }
    return Error();
}

// What the execution needs of the validation.
struct Validated {
    Controller* controller = nullptr;
    RaidVolume* volume = nullptr;
};

Error validate(Session* session, const DWORD* disks, DWORD diskCount, DWORD volumeHandle,
               const _KRA_VolumeInfo& volume, std::uint32_t raidLevel, std::uint32_t stripSize, bool expand,
               Validated& validated) {
    if (disks == nullptr && diskCount != 0) {
        return Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Invalid number of disks");
    }
    Controller* controller = nullptr;
    Error error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    _KRA_ArrayInfo array{};
    error = internalKraArrayInfo(session, volume.arrayHandle, &array);
    if (Error::IsError(error)) {
        return withDebug(error, "Couldn't get array in internalKraVolumeModify");
    }
    std::vector<DWORD> handles;
    error = endDeviceHandles(session, handles);
    if (Error::IsError(error)) {
        return withDebug(error, "Couldn't get disk list in internalKraVolumeModify");
    }
    if (array.numVolumes == 2) {
        error = internalKraCheckArrayForSupportedMigration(session, volume.arrayHandle);
        if (Error::IsError(error)) {
            return error;
        }
        if (raidLevel != volume.kraRaidLevel) {
            return Refuse(ActionRefusal::UNFIT_DISK, "Migration not supported");
        }
    }
    Members members;
    error = readMembers(session, handles, volume.arrayHandle, members);
    if (Error::IsError(error)) {
        return error;
    }
    if (members.dualDriveCard && volume.zulRaidLevel == Raid0 && !expand) {
        return Refuse(ZUL_STATUS_RESERVED_45, "Cannot migrate RAID0 volume with Brisvallen x8 disk(s).");
    }
    _KRA_ControllerInfo controllerInfo{};
    error = internalKraGetControllerInfo(session, controller->GetHandle(), &controllerInfo);
    if (Error::IsError(error)) {
        return error;
    }
    for (DWORD index = 0; index < diskCount; ++index) {
        error = checkAddedDisk(session, controller, disks[index], volume, members, raidLevel, expand);
        if (Error::IsError(error)) {
            return error;
        }
    }

    DWORD raidInfoHandle = ApiHandles::RaidInfoOf(*controller);
    _KRA_RaidInfo raidInfo{};
    error = internalKraRaidInfo(session, raidInfoHandle, &raidInfo);
    if (Error::IsError(error)) {
        return withDebug(error, "Couldn't get RAID Info in internalKraVolumeModify");
    }
    _KRA_RaidLevelInfo levelInfo{};
    error = internalKraGetRaidLevelInfo(session, raidInfoHandle, static_cast<_KRA_RaidLevel>(raidLevel),
                                        &levelInfo);
    if (Error::IsError(error)) {
        return withDebug(error, "Couldn't get RAID level in internalKraVolumeModify");
    }
    if (levelInfo.isSupported == 0) {
        return Refuse(ZUL_STATUS_UNSUPPORTED_RAID_LEVEL,
                      "Cannot modify a volume. Selected RAID level is not supported.");
    }
    if (diskCount > raidInfo.maxRaidDisksSupported || diskCount > controllerInfo.totalSupportedDisks) {
        return Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS,
                      "Total supported raid disks for the controller exceeds limits");
    }
    std::uint64_t total = static_cast<std::uint64_t>(array.numDisks) + diskCount;
    if (total < levelInfo.minDisks || total > levelInfo.maxDisks) {
        return Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Invalid number of disks");
    }
    if (levelInfo.evenDiskCount != 0 && total % 2 != 0) {
        return Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Even disk count required");
    }
    if (levelInfo.oddDiskCount != 0 && total % 2 == 0) {
        return Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Odd disk count required");
    }
    if (raidLevel == volume.kraRaidLevel && stripSize != volume.stripSize && raidLevel != Raid5) {
        return Refuse(ZUL_STATUS_INVALID_RAID_LEVEL, "Must change a RAID level if changing strip size");
    }
    error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    if ((stripSize & levelInfo.stripSizesSupported) == 0) {
        return Refuse(ZUL_STATUS_INVALID_STRIP_SIZE, "Invalid strip size");
    }
    const RaidLevelTableRow* row = FindRaidLevelRow(volume.kraRaidLevel);
    if (row == nullptr) {
        return refuseWithDebug(ZUL_STATUS_INTERNAL_ERROR, "Unable to get RAID table entry");
    }
    if (diskCount != 0 && (row->migrationTargets & raidLevel) == 0) {
        return refuseWithDebug(ZUL_STATUS_NOT_SUPPORTED, "migration not allowed");
    }
    std::uint64_t estimate = EstimateVolumeSize(raidLevel, members.smallest, total);
    if (controllerInfo.twoTbVolumePrebootSupport != 1 && estimate >= TWO_TB) {
        return Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS, "Controller does not support >= 2TB volume!");
    }
    if (volume.systemVolume != 0 && estimate >= TWO_TB && !members.gpt) {
        return Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS, "Cannot Create >= 2TB system volume!");
    }
    RaidVolume* object = session->GetVolumeByHandle(volumeHandle);
    if (object == nullptr) {
        return refuseWithDebug(ZUL_STATUS_INTERNAL_ERROR, "couldn't get RaidVolume");
    }
    if (object->GetVolumeGroup() == nullptr) {
        return Refuse(ZUL_STATUS_INTERNAL_ERROR);
    }
    if (object->GetVolumeGroup()->GetVolumeStateCode() != 0) {
        return Refuse(ZUL_STATUS_INVALID_STATE);
    }
    validated.controller = controller;
    validated.volume = object;
    return Error();
}

// Claims each added disk; on a volume with write-hole protection its write
// cache is turned off as well. A cache step that fails ends the change: the
// volume must not gain a member whose write cache is on.
Error claimDisks(Session* session, const Validated& validated, const DWORD* disks, DWORD diskCount) {
    CIoctlRaidDeviceCfg* deviceConfig = validated.volume->GetDeviceConfig();
    DWORD rwhMode = deviceConfig != nullptr ? deviceConfig->GetRwhModeCode() : 0;
    bool protectedWrites = rwhMode >= RWH_PROTECTED_FIRST && rwhMode <= RWH_PROTECTED_LAST;
    for (DWORD index = 0; index < diskCount; ++index) {
        Error error = internalKraDiskClaim(session, disks[index]);
        if (Error::IsError(error)) {
            return withDebug(error, "Unable to claim disk in internalKraVolumeModify");
        }
        if (!protectedWrites || validated.controller->GetEntry() == nullptr) {
            continue;
        }
        error = RunDiskActionSteps(*session, *validated.controller, disks[index],
                                   {{DiskActionCodeDisableWriteCache}}, nullptr);
        if (Error::IsError(error)) {
            return refuseWithDebug(ZUL_STATUS_DISABLE_CACHE_FAILED, "Unable to disable cache on disk");
        }
    }
    return Error();
}

struct TriggerTexts {
    RaidCfgTrigger trigger;
    const char* debug;
};

} // namespace

CConsolidatedError internalKraVolumeModify(Session* session, const DWORD* disks, DWORD diskCount,
                                           DWORD volumeHandle, const _KRA_VolumeInfo* volumeInfo,
                                           std::uint32_t raidLevel, std::uint32_t stripSize,
                                           std::uint64_t sizeInBytes, std::uint8_t expand,
                                           std::uint8_t checkOnly) {
    Validated validated;
    Error error = validate(session, disks, diskCount, volumeHandle, *volumeInfo, raidLevel, stripSize,
                           expand != 0, validated);
    if (Error::IsError(error)) {
        return error;
    }
    char name[CIoctlRaidVolumeGroup::NAME_SIZE + 1] = {};
    validated.volume->GetVolumeGroup()->GetSerialNumber(name, sizeof name);

    error = claimDisks(session, validated, disks, diskCount);
    if (Error::IsError(error)) {
        return error;
    }
    const TriggerTexts parse =
        expand != 0 ? TriggerTexts{RaidCfgTrigger::ParseExpand,
                                   "Trigger TriggerParseExpand failed in internalKraVolumeModify"}
                    : TriggerTexts{RaidCfgTrigger::ParseMigration,
                                   "Trigger TriggerParseMigration failed in internalKraVolumeModify"};
    const TriggerTexts execute =
        expand != 0 ? TriggerTexts{RaidCfgTrigger::ExpandArray,
                                   "Trigger TriggerExpandArray failed in internalKraVolumeModify"}
                    : TriggerTexts{RaidCfgTrigger::MigrateVolume,
                                   "Trigger TriggerMigrateVolume failed in internalKraVolumeModify"};
    const Controller& controller = *validated.controller;
    VolumeTransaction transaction(controller.GetHandle(), volumeHandle);
    return UnderDeviceLock(controller, [&](HANDLE device) {
        auto stageAndFire = [&](const TriggerTexts& step, const char* setUpDebug) {
            Error staged = setUpCreateModifyParams(session, disks, diskCount, 0, volumeInfo->arrayHandle,
                                                   name, raidLevel, sizeInBytes, stripSize, controller,
                                                   device, RwhPolicyDistributed);
            if (Error::IsError(staged)) {
                return withDebug(staged, setUpDebug);
            }
            Error fired = transaction.TriggerTransaction(device, step.trigger);
            return Error::IsError(fired) ? withDebug(fired, step.debug) : fired;
        };
        Error result =
            stageAndFire(parse, "Unable to set up create/modify params in internalKraVolumeModify");
        if (checkOnly == 0 && Error::IsSuccessful(result)) {
            result =
                stageAndFire(execute, "Unable to set up create/modify params (2) in internalKraVolumeModify");
        }
        return result;
    });
}
