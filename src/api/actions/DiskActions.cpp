#include "DiskActions.h"

#include "ActionDeviceLock.h"
#include "ActionRefusal.h"
#include "TransactionSteps.h"

#include "api/ControllerOfObject.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraRaidQueries.h"
#include "api/KraVolumeQueries.h"
#include "ioctl/CIoctlMpUnlock.h"
#include "ioctl/CIoctlRaidDiskSetters.h"
#include "model/ModelRequests.h"

namespace {

using Error = CConsolidatedError;
using namespace ActionRefusal;

// A disk of 2^41 bytes or more needs the controller's preboot support of such disks.
constexpr std::uint64_t TWO_TB_DISK_BYTES = 0x20000000000ULL;
constexpr std::uint32_t REDUNDANT_LEVELS = Raid1 | Raid10 | Raid5;
constexpr DWORD NO_ORDINAL = 0xFFFFFFFF;

constexpr char DISK_INFO_TEXT[] = "Error getting disk info for the handle passed in!";
constexpr char PAIRED_SSD_TEXT[] =
    "The selected drive consists of two SSD drives behind a switch on a single card.";
constexpr char PASS_THROUGH_TEXT[] = "Unable to Mark Disk as Passthru";

// The disk an action works on: its controller and its end-device record.
struct ActionDisk {
    Controller* controller = nullptr;
    _KRA_EndDeviceInfo info{};
};

Error readDiskInfo(Session* session, DWORD disk, ActionDisk& target) {
    Error error = internalKraGetEndDeviceInfo(session, disk, &target.info);
    if (Error::IsError(error)) {
        error.AddDebugInformation(DISK_INFO_TEXT);
    }
    return error;
}

// The controller of the disk, then the disk's record.
Error findDisk(Session* session, DWORD disk, ActionDisk& target) {
    Error error = getControllerOfDisk(session, disk, &target.controller);
    if (Error::IsError(error)) {
        return error;
    }
    return readDiskInfo(session, disk, target);
}

// The controller of the disk and its record, read before the disk's own
// (unmark as spare and unlock); a failure of either is returned.
Error findControllerAndItsInfo(Session* session, DWORD disk, ActionDisk& target) {
    Error error = getControllerOfDisk(session, disk, &target.controller);
    if (Error::IsError(error)) {
        return error;
    }
    _KRA_ControllerInfo controllerInfo{};
    return internalKraGetControllerInfo(session, target.controller->GetHandle(), &controllerInfo);
}

bool pairedSsd(const _KRA_EndDeviceInfo& info) {
    return info.isx8A != 0 || info.isx8B != 0;
}

// The workers nothing in the library calls, and the claim and online that other
// actions call: the disk, one rule (a refusal is status 18 with no text) and the steps.
using Refused = bool (*)(const _KRA_EndDeviceInfo&);
Error singleRuleAction(Session* session, DWORD disk, Refused refused,
                       std::initializer_list<TransactionStep> steps, const char* debugOnFailure) {
    ActionDisk target;
    Error error = findDisk(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    if (refused(target.info)) {
        return Refuse(INVALID_STATE);
    }
    return RunDiskActionSteps(*session, *target.controller, disk, steps, debugOnFailure);
}

// Mark as spare and mark as journaling drive: the controller must support the
// levels, the disk must be a healthy pass-through disk, and it is claimed first.
struct MarkRules {
    std::uint32_t levels;
    const char* unsupported;
    bool sizeAndPairRules;
    DiskActionCode code;
    const char* claimFailed;
    const char* failed;
};

Error markClaimed(Session* session, DWORD disk, const MarkRules& rules) {
    ActionDisk target;
    Error error = findDisk(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    _KRA_ControllerInfo controllerInfo{};
    error = internalKraGetControllerInfo(session, target.controller->GetHandle(), &controllerInfo);
    std::uint32_t levels = 0;
    GetControllerRaidLevels(*target.controller, &levels);
    if ((levels & rules.levels) == 0) {
        return Refuse(NOT_SUPPORTED, rules.unsupported);
    }
    if (Error::IsError(error)) {
        return error;
    }
    const _KRA_EndDeviceInfo& info = target.info;
    if (rules.sizeAndPairRules) {
        if (controllerInfo.twoTbDiskPrebootSupport == 0 && info.totalSize >= TWO_TB_DISK_BYTES) {
            return Refuse(NOT_SUPPORTED, "Disk of size greater than or equal to 2TB is not supported");
        }
        if (pairedSsd(info)) {
            return Refuse(NOT_SUPPORTED,
                          (std::string(PAIRED_SSD_TEXT) + " Cannot be marked as spare.").c_str());
        }
    }
    if (info.systemDisk == 1 || info.kraDiskState != KraDiskStateNormal ||
        info.kraDiskUsage != KraDiskUsagePassThru) {
        return Refuse(INVALID_STATE);
    }
    return RunDiskActionSteps(*session, *target.controller, disk,
                              {{DiskActionCodeClaim, rules.claimFailed}, {rules.code}}, rules.failed);
}

// Erase the configuration, then pass-through.
Error eraseToPassThrough(Session* session, const Controller& controller, DWORD disk,
                         const char* eraseFailed) {
    return RunDiskActionSteps(*session, controller, disk,
                              {{DiskActionCodeEraseConfig, eraseFailed}, {DiskActionCodePassThru}},
                              PASS_THROUGH_TEXT);
}

bool clearableUsage(std::uint32_t usage) {
    switch (usage) {
    case KraDiskUsageUnknown:
    case KraDiskUsageArrayMember:
    case KraDiskUsageOfflineArray:
    case KraDiskUsageSpare:
    case KraDiskUsageJournaling:
        return true;
    default:
        return false;
    }
}

// The disk object with the handle among the session's controllers, the first in order.
Disk* diskObject(Session* session, DWORD disk) {
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<Disk>& candidate : controller->GetDisks()) {
            if (candidate->GetHandle() == disk) {
                return candidate.get();
            }
        }
    }
    return nullptr;
}

} // namespace

CConsolidatedError internalKraDiskClearMetadata(Session* session, DWORD disk) {
    ActionDisk target;
    Error error = findDisk(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    const _KRA_EndDeviceInfo& info = target.info;
    if (info.systemDisk == 1 || info.arrayHandle != 0) {
        return Refuse(INVALID_STATE);
    }
    if (!clearableUsage(info.kraDiskUsage) && info.kraDiskState != KraDiskStateUnsupported) {
        return Refuse(INVALID_STATE);
    }
    // A failed volume read does not stop the walk; the last read's result is kept.
    for (const std::unique_ptr<RaidVolume>& volume : target.controller->GetVolumes()) {
        _KRA_VolumeInfo volumeInfo{};
        error = fillVolumeInfo(session, *target.controller, *volume, &volumeInfo);
        if (volumeInfo.journalingDriveHandle == info.endDeviceHandle &&
            info.kraDiskUsage == KraDiskUsageJournaling) {
            return Refuse(UNCHECK_JOURNALING_DRIVE_FAILED,
                          "Cannot delete metadata from Journaling Drive if it belongs to volume.");
        }
    }
    if (Error::IsSuccessful(error) && info.kraDiskState == KraDiskStateManualOffline) {
        error = internalKraDiskMarkAsOnline(session, disk);
        if (Error::IsError(error)) {
            error.AddDebugInformation("Unable to bring manual offline disk to online");
            return error;
        }
    }
    return eraseToPassThrough(session, *target.controller, disk, "Unable to Erase the config");
}

CConsolidatedError internalKraDiskMarkAsSpare(Session* session, DWORD disk) {
    return markClaimed(session, disk,
                       {REDUNDANT_LEVELS, "Mark disk as Spare is not supported.", true, DiskActionCodeSpare,
                        "Unable to Claim device for Marking disk as Spare", "Unable to Mark Disk as Spare"});
}

CConsolidatedError internalKraDiskMarkAsJournaling(Session* session, DWORD disk) {
    return markClaimed(
        session, disk,
        {Raid5, "Mark disk as Journaling Drive is not supported for different RAID than RAID 5.", false,
         DiskActionCodeJournaling, "Unable to Claim device for Marking disk as Journaling",
         "Unable to Mark Disk as Journaling"});
}

CConsolidatedError internalKraDiskUnmarkAsSpare(Session* session, DWORD disk) {
    ActionDisk target;
    Error error = findControllerAndItsInfo(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    std::uint32_t levels = 0;
    GetControllerRaidLevels(*target.controller, &levels);
    if ((levels & REDUNDANT_LEVELS) == 0) {
        return Refuse(NOT_SUPPORTED, "Unmark disk as Spare is not supported.");
    }
    error = readDiskInfo(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    if (target.info.kraDiskState != KraDiskStateNormal || target.info.kraDiskUsage != KraDiskUsageSpare) {
        return Refuse(INVALID_STATE);
    }
    if (pairedSsd(target.info)) {
        return Refuse(INVALID_STATE,
                      (std::string(PAIRED_SSD_TEXT) + " Cannot be unmarked as spare.").c_str());
    }
    return eraseToPassThrough(session, *target.controller, disk,
                              "Unable to Erase the config for UnMarking disk from Spare");
}

CConsolidatedError internalKraDiskUnmarkAsJournaling(Session* session, DWORD disk) {
    ActionDisk target;
    Error error = findDisk(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    if (target.info.kraDiskState != KraDiskStateNormal ||
        target.info.kraDiskUsage != KraDiskUsageJournaling) {
        return Refuse(INVALID_STATE);
    }
    return eraseToPassThrough(session, *target.controller, disk,
                              "Unable to Erase the config for UnMarking disk from Journaling");
}

CConsolidatedError internalKraDiskMarkAsNormal(Session* session, DWORD disk) {
    ActionDisk target;
    Error error = findDisk(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    const _KRA_EndDeviceInfo& info = target.info;
    if (info.kraDiskState != KraDiskStateFailed && info.kraDiskState != KraDiskStateUnsupported) {
        return Refuse(INVALID_STATE);
    }
    // A failed volume read does not stop the walk; the steps' result replaces it.
    for (const std::unique_ptr<RaidVolume>& volume : target.controller->GetVolumes()) {
        _KRA_VolumeInfo volumeInfo{};
        fillVolumeInfo(session, *target.controller, *volume, &volumeInfo);
        if (volumeInfo.arrayHandle == info.arrayHandle &&
            volumeInfo.kraVolumeState == KraVolumeStateRebuilding) {
            return Refuse(MARK_AS_NORMAL_FAILED, "Cannot mark disk as normal during rebuilding volume.");
        }
    }
    return RunDiskActionSteps(*session, *target.controller, disk, {{DiskActionCodeNormal}},
                              "Unable to mark disk as normal/ healthy");
}

CConsolidatedError internalKraDiskResetSmartEvent(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk,
        [](const _KRA_EndDeviceInfo& info) { return info.kraDiskState != KraDiskStateSmartEventTriggered; },
        {{DiskActionCodeResetSmartEvent}}, "Unable to reset SMART on disk");
}

CConsolidatedError internalKraDiskUnlock(Session* session, DWORD disk, _ZUL_DiskUnlockInfo* unlockInfo) {
    if (unlockInfo == nullptr) {
        return Refuse(INVALID_SESSION);
    }
    ActionDisk target;
    Error error = findControllerAndItsInfo(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    error = readDiskInfo(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    if (target.info.kraDiskState != KraDiskStateLocked) {
        return Refuse(INVALID_STATE);
    }
    const _ZUL_ScsiAddress& address = target.info.endDeviceAddress.scsiAddress;
    DWORD packedAddress = static_cast<DWORD>(address.host) << 24 | static_cast<DWORD>(address.bus) << 16 |
                          static_cast<DWORD>(address.target) << 8 | address.lun;
    DWORD masterFlag = unlockInfo->IsUserLevelPassword == 0 ? 1 : 0;
    return UnderDeviceLock(*target.controller, [&](HANDLE device) {
        CIoctlMpDiskUnlock request(device, masterFlag, packedAddress);
        // The only copy of the password: the request's own buffer, wiped when it goes.
        request.ValueToSet(unlockInfo->password, sizeof unlockInfo->password);
        Error result = request.Invoke();
        if (Error::IsError(result)) {
            return result;
        }
        switch (request.GetUnlockStatus()) {
        case 0:
        case 1:
            return result;
        case 2:
            return Refuse(RETRIES_EXCEEDED);
        default:
            return Refuse(WRONG_PASSWORD);
        }
    });
}

CConsolidatedError internalKraDiskMarkAsSystem(Session* session, DWORD disk, std::uint8_t flag) {
    ActionDisk target;
    Error error = findDisk(session, disk, target);
    if (Error::IsError(error)) {
        return error;
    }
    Disk* object = diskObject(session, disk);
    if (object == nullptr) {
        return Refuse(INVALID_HANDLE, "Invalid disk handle");
    }
    if (object->GetOrdinal() == NO_ORDINAL) {
        return Refuse(INVALID_DISK, "Disk isn't LOZ disk");
    }
    if (flag != 0 && target.info.hasPartition == 0) {
        return KraErrors::Make(Error::RAID_LOZ_STATUS_INVALID_REQUEST,
                               "At least one partition is required on disk to be marked as system.");
    }
    // The driver's SystemDisk word is 1 for the system disk: a set flag writes 1,
    // a clear one 0.
    DWORD systemDisk = flag != 0 ? 1 : 0;
    return UnderDeviceLock(*target.controller, [&](HANDLE device) {
        return Model::MakeVerifiedRequest<CIoctlRaidDisk_MarkAsSystem>(device, object->GetOrdinal(),
                                                                       systemDisk)
            ->Invoke();
    });
}

CConsolidatedError internalKraDiskMarkAsFailed(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk, [](const _KRA_EndDeviceInfo& info) { return info.kraDiskState == KraDiskStateFailed; },
        {{DiskActionCodeFailed}}, "Unable to mark disk as failed");
}

CConsolidatedError internalKraDiskClaim(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk,
        [](const _KRA_EndDeviceInfo& info) { return info.kraDiskUsage != KraDiskUsagePassThru; },
        {{DiskActionCodeClaim}}, "Unable to claim disk");
}

CConsolidatedError internalKraDiskSetSmartEvent(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk,
        [](const _KRA_EndDeviceInfo& info) { return info.kraDiskState == KraDiskStateSmartEventTriggered; },
        {{DiskActionCodeSetSmartEvent}}, "Unable to set SMART on disk");
}

CConsolidatedError internalKraDiskMarkAsUnknown(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk, [](const _KRA_EndDeviceInfo&) { return false; },
        {{DiskActionCodeClaim, "Unable to Claim device for Marking disk as Unknown"},
         {DiskActionCodeUnknown}},
        "Unable to mark disk as unknown");
}

CConsolidatedError internalKraDiskMarkAsOffline(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk,
        [](const _KRA_EndDeviceInfo& info) {
            return info.kraDiskState == KraDiskStateOffline || info.kraDiskState == KraDiskStateManualOffline;
        },
        {{DiskActionCodeOffline}}, "Unable to mark disk as offline");
}

CConsolidatedError internalKraDiskMarkAsOnline(Session* session, DWORD disk) {
    return singleRuleAction(
        session, disk,
        [](const _KRA_EndDeviceInfo& info) {
            return info.kraDiskState != KraDiskStateOffline && info.kraDiskState != KraDiskStateManualOffline;
        },
        {{DiskActionCodeOnline}}, "Unable to mark disk as online");
}

namespace {

// The frame of a disk action: a temporary session (id 0) for the worker.
template <typename Worker> _KRA_Error runAction(Worker&& worker) {
    return RunKraFrame(0, [&](Session* session) { return worker(session); });
}

template <CConsolidatedError (*Worker)(Session*, DWORD)> _KRA_Error onDisk(DWORD disk) {
    return runAction([&](Session* session) { return Worker(session, disk); });
}

// Mark as spare and as journaling drive take an array that must be 0: any
// other refuses the call, initialised or not, without a discovery.
template <CConsolidatedError (*Worker)(Session*, DWORD)>
_KRA_Error onDiskWithoutArray(DWORD disk, DWORD array) {
    if (array != 0) {
        return ConvertToKraError(Refuse(INVALID_HANDLE));
    }
    return onDisk<Worker>(disk);
}

} // namespace

_KRA_Error KraDiskClearMetadata(DWORD disk) {
    return onDisk<internalKraDiskClearMetadata>(disk);
}
_KRA_Error KraDiskMarkAsSpare(DWORD disk, DWORD array) {
    return onDiskWithoutArray<internalKraDiskMarkAsSpare>(disk, array);
}
_KRA_Error KraDiskMarkAsJournaling(DWORD disk, DWORD array) {
    return onDiskWithoutArray<internalKraDiskMarkAsJournaling>(disk, array);
}
_KRA_Error KraDiskUnmarkAsSpare(DWORD disk) {
    return onDisk<internalKraDiskUnmarkAsSpare>(disk);
}
_KRA_Error KraDiskUnmarkAsJournaling(DWORD disk) {
    return onDisk<internalKraDiskUnmarkAsJournaling>(disk);
}
_KRA_Error KraDiskMarkAsNormal(DWORD disk) {
    return onDisk<internalKraDiskMarkAsNormal>(disk);
}
_KRA_Error KraDiskResetSmartEvent(DWORD disk) {
    return onDisk<internalKraDiskResetSmartEvent>(disk);
}

_KRA_Error KraDiskUnlock(DWORD disk, _ZUL_DiskUnlockInfo* unlockInfo) {
    return runAction([&](Session* session) { return internalKraDiskUnlock(session, disk, unlockInfo); });
}

_KRA_Error KraDiskAssignStoragePool(DWORD, std::uint8_t) {
    return runAction([](Session*) { return Error(); });
}

_KRA_Error KraDiskMarkAsSystem(DWORD disk, std::uint8_t flag) {
    return runAction([&](Session* session) { return internalKraDiskMarkAsSystem(session, disk, flag); });
}

_KRA_Error KraDiskMarkAsFailed(DWORD disk) {
    return onDisk<internalKraDiskMarkAsFailed>(disk);
}
_KRA_Error KraDiskClaim(DWORD disk) {
    return onDisk<internalKraDiskClaim>(disk);
}
_KRA_Error KraDiskSetSmartEvent(DWORD disk) {
    return onDisk<internalKraDiskSetSmartEvent>(disk);
}
_KRA_Error KraDiskMarkAsUnknown(DWORD disk) {
    return onDisk<internalKraDiskMarkAsUnknown>(disk);
}
_KRA_Error KraDiskMarkAsOffline(DWORD disk) {
    return onDisk<internalKraDiskMarkAsOffline>(disk);
}
_KRA_Error KraDiskMarkAsOnline(DWORD disk) {
    return onDisk<internalKraDiskMarkAsOnline>(disk);
}
