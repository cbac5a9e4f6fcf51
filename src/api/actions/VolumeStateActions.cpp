// The volume actions that change a volume's state: mark as normal, initialise,
// verify and cancel a verification.
#include "VolumeActions.h"

#include "VolumeActionStep.h"

#include "api/ControllerOfObject.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraVolumeQueries.h"

namespace {

using Error = CConsolidatedError;

constexpr char VOLUME_INFO_FAILED[] = "Error getting volume info for the handle passed in!";
// The C API's state of a volume marked as normal by hand.
constexpr std::uint32_t MANUAL_NORMAL = 17;

// The controller and the volume's info, then the state rule, then the volume
// action step.
// The controller of the volume and the volume's info; a failed lookup of the
// controller gets controllerDebugLine when one is given.
Error controllerAndInfo(Session* session, DWORD volumeHandle, const char* controllerDebugLine,
                        Controller*& controller, _KRA_VolumeInfo& info) {
    Error error = getControllerOfVolume(session, volumeHandle, &controller);
    if (Error::IsError(error)) {
        error.AddDebugInformation(controllerDebugLine);
        return error;
    }
    error = getVolumeByHandle(session, *controller, volumeHandle, &info);
    if (Error::IsError(error)) {
        error.AddDebugInformation(VOLUME_INFO_FAILED);
    }
    return error;
}

// The controller and the volume's info, then the state rule, then the volume
// action step.
template <typename Allowed>
Error stateAction(Session* session, DWORD volumeHandle, Allowed allowed, VolumeActionCode code,
                  const char* debugLine) {
    Controller* controller = nullptr;
    _KRA_VolumeInfo info{};
    Error error = controllerAndInfo(session, volumeHandle, nullptr, controller, info);
    if (Error::IsError(error)) {
        return error;
    }
    if (!allowed(info)) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE);
    }
    return VolumeActionStep::Run(*session, *controller, volumeHandle, code, debugLine);
}

} // namespace

CConsolidatedError internalKraVolumeMarkAsNormal(Session* session, DWORD volumeHandle) {
    return stateAction(
        session, volumeHandle,
        [](const _KRA_VolumeInfo& info) { return info.zulState == KraVolumeStateFailed; },
        VolumeActionCodeNormal, "Could not mark volume as Normal!");
}

CConsolidatedError internalKraVolumeInitialize(Session* session, DWORD volumeHandle) {
    return stateAction(
        session, volumeHandle,
        [](const _KRA_VolumeInfo& info) {
            return info.zulState == KraVolumeStateNormal && info.initialized == 0;
        },
        VolumeActionCodeInitialize, "Could not Initialize Volume!");
}

CConsolidatedError internalKraVolumeCancelVerify(Session* session, DWORD volumeHandle) {
    return stateAction(
        session, volumeHandle,
        [](const _KRA_VolumeInfo& info) {
            return info.zulState == KraVolumeStateVerifying || info.zulState == KraVolumeStateVerifyingAndFix;
        },
        VolumeActionCodeCancelVerify, "Could not cancel verify on the volume!");
}

CConsolidatedError internalKraVolumeVerify(Session* session, DWORD volumeHandle, bool repair) {
    Controller* controller = nullptr;
    _KRA_VolumeInfo info{};
    Error error = controllerAndInfo(
        session, volumeHandle, "Error getting controller info for the handle passed in!", controller, info);
    if (Error::IsError(error)) {
        return error;
    }
    if (info.kraVolumeState != MANUAL_NORMAL && info.zulState != KraVolumeStateNormal) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_STATE);
    }
    RaidVolume* volume = session->GetVolumeByHandle(volumeHandle);
    if (volume == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE, " Invalid volume handle");
    }
    return VolumeActionStep::RunWithParameter(
        *session, *controller, *volume, repair ? 1 : 0, VolumeActionCodeVerify,
        "Unable to set volume action for verify & repair", "Could not verify volume!");
}

_KRA_Error KraVolumeMarkAsNormal(DWORD volumeHandle) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraVolumeMarkAsNormal(session, volumeHandle); });
}

_KRA_Error KraVolumeInitialize(DWORD volumeHandle) {
    return RunKraFrame(0,
                       [&](Session* session) { return internalKraVolumeInitialize(session, volumeHandle); });
}

_KRA_Error KraVolumeVerify(DWORD volumeHandle, std::uint32_t repair) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraVolumeVerify(session, volumeHandle, repair == 1); });
}

_KRA_Error KraVolumeCancelVerify(DWORD volumeHandle) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraVolumeCancelVerify(session, volumeHandle); });
}
