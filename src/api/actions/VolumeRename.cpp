// Renaming a volume: the new name goes to the volume's device configuration
// (field 834) without a transaction or a trigger.
#include "VolumeActions.h"

#include "ActionDeviceLock.h"
#include "CreateModifyParams.h"

#include "api/ControllerOfObject.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraVolumeQueries.h"
#include "ioctl/CIoctlRaidDeviceCfgSetters.h"

#include <cstring>

namespace {

using Error = CConsolidatedError;

// The C API's state of a volume marked as normal by hand.
constexpr std::uint32_t MANUAL_NORMAL = 17;

} // namespace

CConsolidatedError internalKraVolumeRename(Session* session, DWORD volumeHandle, const char* newName) {
    Controller* controller = nullptr;
    Error error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Invalid volume handle in internalKraVolumeRename");
        return error;
    }
    if (Error::IsError(validateVolumeName(newName))) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STRING, "Volume Name contains invalid characters");
    }
    _KRA_VolumeInfo info{};
    error = getVolumeByHandle(session, *controller, volumeHandle, &info);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Error getting volume info for the handle passed in!");
        return error;
    }
    if (info.kraVolumeState != MANUAL_NORMAL && info.zulState != KraVolumeStateNormal) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE);
    }
    // No volume of any controller may carry the name, the renamed one included.
    RaidVolume* target = nullptr;
    for (const std::unique_ptr<Controller>& owner : session->GetControllers()) {
        for (const std::unique_ptr<RaidVolume>& volume : owner->GetVolumes()) {
            _KRA_VolumeInfo other{};
            fillVolumeInfo(session, *owner, *volume, &other);
            if (std::strncmp(other.volumeName, newName, sizeof other.volumeName) == 0) {
                return KraErrors::Make(Error::ZUL_ERROR_INVALID_STRING,
                                       "Volume with the same name already exists");
            }
            if (target == nullptr && volume->GetHandle() == volumeHandle) {
                target = volume.get();
            }
        }
    }
    if (target == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE, " Invalid volume handle");
    }
    return UnderDeviceLock(*controller, [&](HANDLE device) {
        CIoctlRaidDeviceCfg_SetSerialNumber write(device, target->GetOrdinal());
        write.SetAutoVerify(true);
        // A name longer than the field throws the name rule's error (the lock is released).
        write.ValueToSet(newName, static_cast<DWORD>(std::strlen(newName)));
        Error result = write.Invoke();
        if (Error::IsError(result)) {
            result.AddDebugInformation("Unable to set volume action for setSerialNo");
        }
        return result;
    });
}

_KRA_Error KraVolumeRename(DWORD volumeHandle, const char* newName) {
    return RunKraFrame(0, [&](Session* session) {
        Error error = validateVolumeName(newName);
        if (Error::IsError(error)) {
            return error;
        }
        return internalKraVolumeRename(session, volumeHandle, newName);
    });
}
