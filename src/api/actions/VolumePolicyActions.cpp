// The volume actions that set a policy: the cache policy and the
// RAID-write-hole policy.
#include "VolumeActions.h"

#include "ActionDeviceLock.h"
#include "CreateModifyParams.h"
#include "DiskActions.h"
#include "VolumeActionStep.h"

#include "api/ControllerOfObject.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraVolumeQueries.h"

namespace {

using Error = CConsolidatedError;

constexpr char VOLUME_INFO_FAILED[] = "Error getting volume info for the handle passed in!";
constexpr char INVALID_POLICY[] = "Invalid Policy passed in";
// The C API's states of a volume marked as normal by hand and of one migrating.
constexpr std::uint32_t MANUAL_NORMAL = 17, GENERAL_MIGRATION = 8;
// Field 853's values of the cache policies.
constexpr DWORD CACHE_OFF = 0, CACHE_WRITE_BACK = 0x101;

// The controller of a volume, the volume and its info.
struct FoundVolume {
    Controller* controller = nullptr;
    RaidVolume* volume = nullptr;
    _KRA_VolumeInfo info{};
};

Error findVolume(Session* session, DWORD volumeHandle, FoundVolume& found) {
    Controller*& controller = found.controller;
    RaidVolume*& volume = found.volume;
    _KRA_VolumeInfo& info = found.info;
    Error error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    volume = session->GetVolumeByHandle(volumeHandle);
    if (volume == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE, " Invalid volume handle");
    }
    error = fillVolumeInfo(session, *controller, *volume, &info);
    if (Error::IsError(error)) {
        error.AddDebugInformation(VOLUME_INFO_FAILED);
    }
    return error;
}

// The journaling-drive checkboxes, field 853 and the transaction, on the locked device.
Error switchRwhPolicy(Session* session, HANDLE device, const Controller& controller, const RaidVolume& volume,
                      DWORD journalingDrive, _ZUL_RwhPolicy policy) {
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        if (disk->HasRaidRecord() &&
            Error::IsError(setDiskJdCheckbox(session, disk->GetHandle(), device, 0))) {
            return KraErrors::Make(Error::ZUL_ERROR_INTERNAL_ERROR);
        }
    }
    if (policy == RwhPolicyJournalingDrive) {
        if (journalingDrive == 0) {
            return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED,
                                   "Trying to set JournalingDrive policy on volume, "
                                   "but journaling drive argument is null.");
        }
        Error error = setDiskJdCheckbox(session, journalingDrive, device, 1);
        if (Error::IsError(error)) {
            return error;
        }
    }
    return VolumeActionStep::WriteParameterAndRun(*session, device, controller, volume, policy,
                                                  VolumeActionCodeRwhPolicy, nullptr,
                                                  "Could not set volume Raid Write Hole policy!");
}

} // namespace

CConsolidatedError internalKraVolumeSetCachePolicy(Session* session, DWORD volumeHandle,
                                                   _ZUL_VolumeCachePolicy policy) {
    if (policy == VolumeCachePolicyUnknown) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_CACHE_POLICY, INVALID_POLICY);
    }
    FoundVolume found;
    Error error = findVolume(session, volumeHandle, found);
    if (Error::IsError(error)) {
        return error;
    }
    Controller* controller = found.controller;
    if (found.info.kraVolumeState != MANUAL_NORMAL && found.info.kraVolumeState != GENERAL_MIGRATION &&
        found.info.zulState != KraVolumeStateNormal) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE);
    }
    if (controller->GetKind() == ControllerKind::Spanning) {
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED,
                               "Volume cache policy is unavailable for HOX Controllers");
    }
    DWORD value = CACHE_OFF;
    switch (policy) {
    case VolumeCachePolicyWriteBack:
        value = CACHE_WRITE_BACK;
        break;
    case VolumeCachePolicyOff:
        value = CACHE_OFF;
        break;
    case VolumeCachePolicyWriteThrough:
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED, "Write Through Cache Not Supported");
    default:
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_CACHE_POLICY, INVALID_POLICY);
    }
    return VolumeActionStep::RunWithParameter(
        *session, *controller, *found.volume, value, VolumeActionCodeCachePolicy,
        "Unable to set volume action for cachepolicy", "Could not set volume cache policy!");
}

CConsolidatedError internalKraVolumeSetRwhPolicy(Session* session, DWORD volumeHandle, DWORD journalingDrive,
                                                 _ZUL_RwhPolicy policy) {
    if (policy == RwhPolicyInvalid) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_RWH_MODE, INVALID_POLICY);
    }
    FoundVolume found;
    Error error = findVolume(session, volumeHandle, found);
    if (Error::IsError(error)) {
        return error;
    }
    Controller* controller = found.controller;
    const _KRA_VolumeInfo& info = found.info;
    for (const std::unique_ptr<Disk>& disk : controller->GetDisks()) {
        _KRA_EndDeviceInfo device{};
        if (Error::IsSuccessful(fillEndDeviceInfo(session, *controller, *disk, &device)) &&
            device.diskType == KraDiskTypeNvme) {
            return KraErrors::Make(Error::ZUL_ERROR_INVALID_PARAMETER,
                                   "Cannot set RAID Write hole policy for NVMe Controller.");
        }
    }
    std::uint32_t oldMode = info.zulRwhMode;
    DWORD oldDrive = info.journalingDriveHandle;
    if (policy == oldMode) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE,
                               "There was no need to switch rwh policy - it was same as previous.");
    }
    if (info.zulState == KraVolumeStateFailed) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE);
    }
    if (journalingDrive != 0) {
        _KRA_EndDeviceInfo drive{};
        error = internalKraGetEndDeviceInfo(session, journalingDrive, &drive);
        if (Error::IsError(error)) {
            error.AddDebugInformation("Error getting journalingDrive info for the handle passed in!");
            return error;
        }
        if (drive.blockSize != info.logicalSectorSize) {
            return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED,
                                   "Selected drives have different logical sector "
                                   "size. Cannot mark as Journaling Disk.");
        }
        error = internalKraDiskMarkAsJournaling(session, journalingDrive);
        if (Error::IsError(error)) {
            return error;
        }
    }
    error = UnderDeviceLock(*controller, [&](HANDLE device) {
        return switchRwhPolicy(session, device, *controller, *found.volume, journalingDrive, policy);
    });
    if (Error::IsError(error) || oldMode != RwhPolicyJournalingDrive || policy == RwhPolicyJournalingDrive) {
        return error;
    }
    // The old journaling drive goes back to pass-through use by a call of its own,
    // now that the device lock is released.
    _KRA_Error unmarked = KraDiskUnmarkAsJournaling(oldDrive);
    if (unmarked.errorCode != 0) {
        error = ActionRefusal::Refuse(ActionRefusal::UNCHECK_JOURNALING_DRIVE_FAILED,
                                      "Failed to unmark journaling drive after switching policy.");
    }
    CleanupKraError(&unmarked);
    return error;
}

_KRA_Error KraVolumeSetRwhPolicy(DWORD volumeHandle, DWORD journalingDriveHandle, _ZUL_RwhPolicy policy) {
    return RunKraFrame(0, [&](Session* session) {
        return internalKraVolumeSetRwhPolicy(session, volumeHandle, journalingDriveHandle, policy);
    });
}

_KRA_Error KraVolumeSetCachePolicy(DWORD volumeHandle, _ZUL_VolumeCachePolicy policy) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraVolumeSetCachePolicy(session, volumeHandle, policy); });
}
