// Rebuilding a degraded volume onto a disk: the disk is claimed, then marked as
// spare when it belongs to no array (the driver rebuilds onto the new spare),
// or its array must show that it rebuilds.
#include "VolumeActions.h"

#include "ActionDeviceLock.h"

#include "api/ControllerOfObject.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraRaidInfo.h"
#include "api/KraVolumeQueries.h"
#include "ioctl/CIoctlRaidArrayGroup.h"
#include "model/DiskTransaction.h"
#include "model/ModelRequests.h"

namespace {

using Error = CConsolidatedError;

// The array record's state word while the array rebuilds.
constexpr DWORD ARRAY_STATE_REBUILDING = 2;

// What the volume's members tell about a disk chosen for the rebuild.
struct MemberFacts {
    bool anyMember = false;
    bool largeEnough = false;
    Error tooSmall;
    _KRA_EndDeviceInfo reference{}; // the first member in use; all zeros without one
};

MemberFacts membersOf(Session* session, const Controller& controller, const _KRA_VolumeInfo& volume,
                      const _KRA_EndDeviceInfo& chosen) {
    MemberFacts facts;
    bool referenced = false;
    if (volume.arrayHandle == 0) {
        return facts;
    }
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        _KRA_EndDeviceInfo member{};
        if (Error::IsError(fillEndDeviceInfo(session, controller, *disk, &member)) ||
            member.arrayHandle != volume.arrayHandle) {
            continue;
        }
        facts.anyMember = true;
        if (!facts.largeEnough) {
            if (member.kraDiskState == KraDiskStateMissing || member.totalSize <= chosen.totalSize) {
                facts.largeEnough = true;
            } else {
                facts.tooSmall = KraErrors::Make(Error::ZUL_ERROR_DISK_TOO_SMALL,
                                                 "The selected drive is too small for rebuild this volume. "
                                                 "Cannot be used for rebuilding.");
            }
        }
        if (!referenced && member.kraDiskUsage == KraDiskUsageArrayMember) {
            facts.reference = member;
            referenced = true;
        }
    }
    return facts;
}

// The rules on the chosen disk and the volume, in their order.
Error rebuildRules(const Controller& controller, const Disk& disk, const _KRA_VolumeInfo& volume,
                   const _KRA_EndDeviceInfo& chosen, const MemberFacts& members) {
    if (!members.anyMember) {
        return KraErrors::Make(Error::ZUL_ERROR_FAILED,
                               "No member disk of the volume's array was found. Cannot rebuild the volume.");
    }
    if (!members.largeEnough) {
        return members.tooSmall;
    }
    if (volume.systemVolume != 0 &&
        chosen.endDeviceAddress.scsiAddress.host != members.reference.endDeviceAddress.scsiAddress.host) {
        return ActionRefusal::Refuse(ActionRefusal::UNFIT_DISK,
                                     "The selected drive is connected to a different HOX domain. "
                                     "Cannot be used for rebuilding system volume.");
    }
    // A disk of another controller cannot join the volume's array either.
    if (chosen.diskType != members.reference.diskType || disk.GetOwner() != &controller) {
        return ActionRefusal::Refuse(
            ActionRefusal::UNFIT_DISK,
            "The selected drive is connected to a different controller. Cannot be used for "
            "rebuilding volume.");
    }
    // Claiming a member of another array would take it from its own volume.
    if (chosen.arrayHandle != 0 && chosen.arrayHandle != volume.arrayHandle) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE,
                               "The selected drive belongs to another array. Cannot be used for rebuilding.");
    }
    if (chosen.kraDiskUsage != KraDiskUsagePassThru && volume.zulState != KraVolumeStateDegraded) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE);
    }
    if (chosen.isx8A != 0 || chosen.isx8B != 0) {
        return KraErrors::Make(
            Error::ZUL_ERROR_INVALID_STATE,
            "The selected drive consists of two SSD drives behind a switch on a single card. "
            "Cannot be used for rebuilding.");
    }
    if (volume.logicalSectorSize != chosen.blockSize) {
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED,
                               "The selected drives have different logical sector "
                               "size. Cannot be used for rebuilding.");
    }
    if (volume.zulState == KraVolumeStateNormal) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE, "Volume is healthy.");
    }
    if (volume.zulRaidLevel == Raid0) {
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED,
                               "Cannot rebuild the volume. Rebuild is not supported for this RAID level.");
    }
    return Error();
}

// Claims the disk, then marks it as spare or checks that its array rebuilds.
Error claimForRebuild(const Session& session, HANDLE device, const Controller& controller, const Disk& disk) {
    DiskTransaction change(controller.GetHandle(), disk.GetHandle());
    Error error = change.singleDiskTransaction(session, device, DiskActionCodeClaim);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Unable to Claim device for rebuild volume");
        return error;
    }
    std::unique_ptr<CIoctlRaidDiskGroup> record;
    if (Error::IsError(Disk::ReadRaidRecord(device, disk.GetOrdinal(), record))) {
        return KraErrors::Make(Error::ZUL_ERROR_INSUFFICIENT_RESOURCES);
    }
    DWORD arrayOrdinal = record->GetArrayOrd();
    if (arrayOrdinal == CIoctlRaidDiskGroup::NO_ARRAY) {
        error = change.singleDiskTransaction(session, device, DiskActionCodeSpare);
        if (Error::IsError(error)) {
            error.AddDebugInformation("Could not mark the disk as spare");
        }
        return error;
    }
    auto array = Model::MakeVerifiedRequest<CIoctlRaidArrayGroup>(device, arrayOrdinal);
    error = array->Invoke();
    if (Error::IsSuccessful(error) && array->GetArrayState() != ARRAY_STATE_REBUILDING) {
        return KraErrors::Make(Error::ZUL_ERROR_FAILED, "Array not rebuilding with the given disk");
    }
    return error;
}

} // namespace

CConsolidatedError internalKraVolumeRebuild(Session* session, DWORD volumeHandle, DWORD diskHandle) {
    Disk* disk = session != nullptr ? session->GetDiskByHandle(diskHandle) : nullptr;
    if (disk == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE);
    }
    Controller* controller = nullptr;
    Error error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    _KRA_VolumeInfo volume{};
    error = getVolumeByHandle(session, *controller, volumeHandle, &volume);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Error getting volume info for the handle passed in!");
        return error;
    }
    _KRA_EndDeviceInfo chosen{};
    error = fillEndDeviceInfo(session, *controller, *disk, &chosen);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Error getting disk info for the handle passed in!");
        return error;
    }
    error = rebuildRules(*controller, *disk, volume, chosen, membersOf(session, *controller, volume, chosen));
    if (Error::IsError(error)) {
        return error;
    }
    return UnderDeviceLock(
        *controller, [&](HANDLE device) { return claimForRebuild(*session, device, *controller, *disk); });
}

_KRA_Error KraVolumeRebuild(DWORD volumeHandle, DWORD diskHandle) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraVolumeRebuild(session, volumeHandle, diskHandle); });
}
