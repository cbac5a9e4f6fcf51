// The volume actions that set a policy: the cache policy and the
// RAID-write-hole policy.
#include "VolumeActions.h"

#include "VolumeActionStep.h"

#include "api/ControllerOfObject.h"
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

// The controller of the volume, the volume and its info.
Error findVolume(Session* session, DWORD volumeHandle, Controller*& controller, RaidVolume*& volume,
                 _KRA_VolumeInfo& info) {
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

} // namespace

CConsolidatedError internalKraVolumeSetCachePolicy(Session* session, DWORD volumeHandle,
                                                   _ZUL_VolumeCachePolicy policy) {
    if (policy == VolumeCachePolicyUnknown) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_CACHE_POLICY, INVALID_POLICY);
    }
    Controller* controller = nullptr;
    RaidVolume* volume = nullptr;
    _KRA_VolumeInfo info{};
    Error error = findVolume(session, volumeHandle, controller, volume, info);
    if (Error::IsError(error)) {
        return error;
    }
    if (info.kraVolumeState != MANUAL_NORMAL && info.kraVolumeState != GENERAL_MIGRATION &&
        info.zulState != KraVolumeStateNormal) {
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
        *session, *controller, *volume, value, VolumeActionCodeCachePolicy,
        "Unable to set volume action for cachepolicy", "Could not set volume cache policy!");
}

_KRA_Error KraVolumeSetCachePolicy(DWORD volumeHandle, _ZUL_VolumeCachePolicy policy) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraVolumeSetCachePolicy(session, volumeHandle, policy); });
}
