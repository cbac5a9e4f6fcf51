// Deleting a volume: the volume action, then a new discovery; when the delete
// emptied the array, its present former members are cleared of their RAID
// metadata on the new session. A journaling drive of the volume is unmarked
// by a separate C API call.
#include "VolumeActions.h"

#include "ActionRefusal.h"
#include "DiskActions.h"
#include "VolumeActionStep.h"

#include "api/ControllerOfObject.h"
#include "api/KraArrayQueries.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraVolumeQueries.h"

#include <vector>

namespace {

using Error = CConsolidatedError;

// The present bit of a disk record's state word.
constexpr DWORD DISK_PRESENT = 0x10;

Error refuse(DWORD code, const char* message, const char* debug = nullptr) {
    Error error = KraErrors::Make(code, message);
    error.AddDebugInformation(debug);
    return error;
}

// The disks of the controller that are present members of the volume's array.
Error presentMembers(Session* session, const Controller& controller, DWORD volumeHandle,
                     std::vector<DWORD>& members) {
    RaidVolume* volume = session->GetVolumeByHandle(volumeHandle);
    if (volume == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE, "couldn't get volume");
    }
    if (volume->GetVolumeGroup() == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE, "couldn't get volume group");
    }
    DWORD arrayOrdinal = volume->GetVolumeGroup()->GetArrayOrd();
    for (const std::unique_ptr<Disk>& disk : controller.GetDisks()) {
        CIoctlRaidDiskGroup* record = disk->GetRaidDiskGroup();
        if (record != nullptr && record->GetArrayOrd() == arrayOrdinal &&
            (record->GetDiskStateFlags() & DISK_PRESENT) != 0) {
            members.push_back(disk->GetHandle());
        }
    }
    return Error();
}

// Clears the metadata of the former members on a new discovery of the system.
Error clearFormerMembers(const std::vector<DWORD>& members) {
    Session fresh;
    Error error = fresh.Populate();
    if (Error::IsError(error)) {
        return error;
    }
    for (DWORD disk : members) {
        Error cleared = internalKraDiskClearMetadata(&fresh, disk);
        if (Error::IsError(cleared)) {
            Error failed =
                ActionRefusal::Refuse(ActionRefusal::MARK_AS_NORMAL_FAILED, "Unable to mark disk as normal");
            failed.AddDebugInformation(cleared.HasDebugInformation() ? cleared.DebugInformationText().c_str()
                                                                     : nullptr);
            return failed;
        }
    }
    return error;
}

} // namespace

CConsolidatedError internalKraVolumeDelete(Session* session, DWORD volumeHandle) {
    Controller* controller = nullptr;
    if (Error::IsError(getControllerOfVolume(session, volumeHandle, &controller))) {
        return refuse(Error::ZUL_ERROR_INVALID_HANDLE, "Controller not found",
                      "Volume not found in internalKraVolumeDelete");
    }
    _KRA_VolumeInfo info{};
    if (Error::IsError(getVolumeByHandle(session, *controller, volumeHandle, &info))) {
        return refuse(Error::ZUL_ERROR_INVALID_HANDLE, "Volume not found",
                      "Error getting vol info for the handle passed in!");
    }
    if (info.systemVolume != 0) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE, "Volume is system");
    }
    _KRA_ArrayInfo array{};
    if (Error::IsError(internalKraArrayInfo(session, info.arrayHandle, &array))) {
        return refuse(Error::ZUL_ERROR_INVALID_STATE, "Array not found", "Error getting array info!");
    }
    std::vector<DWORD> members;
    if (array.numVolumes == 1) {
        Error error = presentMembers(session, *controller, volumeHandle, members);
        if (Error::IsError(error)) {
            return error;
        }
    }
    DWORD journalingDrive = info.zulRwhMode == KraRwhModeJournalingDrive ? info.journalingDriveHandle : 0;

    Error error = VolumeActionStep::Run(*session, *controller, volumeHandle, VolumeActionCodeDelete,
                                        "Unable to delete volume");
    if (Error::IsError(error)) {
        return error;
    }
    if (journalingDrive != 0) {
        _KRA_Error unmarked = KraDiskUnmarkAsJournaling(journalingDrive);
        if (unmarked.errorType != 0) {
            error.AddDebugInformation("Unable to delete journaling drive");
        }
        CleanupKraError(&unmarked);
    }
    Error cleared = clearFormerMembers(members);
    if (Error::IsError(cleared)) {
        return cleared;
    }
    return error;
}

_KRA_Error KraVolumeDelete(DWORD volumeHandle) {
    return RunKraFrame(0, [&](Session* session) { return internalKraVolumeDelete(session, volumeHandle); });
}
