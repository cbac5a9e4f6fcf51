#include "ControllerActions.h"

#include "ActionRefusal.h"
#include "api/KraControllerQueries.h"

#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "ioctl/CIoctlRaidCfgSetters.h"
#include "ioctl/CIoctlRaidDeviceRefreshPartitionInfoGroup.h"

namespace {

using Error = CConsolidatedError;

Controller* controllerWithHandle(Session* session, DWORD handle) {
    if (session == nullptr) {
        return nullptr;
    }
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        if (controller->GetHandle() == handle) {
            return controller.get();
        }
    }
    return nullptr;
}

enum class SupportTest { ReadPatrol, None };

// Finds the controller, reads its info, applies the support test and writes the
// setting (1 for a nonzero state) with the setter. The worker's name goes into
// the text of a handle that matches no controller.
template <typename Setter>
Error setPolicy(Session* session, DWORD handle, DWORD state, const char* worker, SupportTest test) {
    Controller* controller = controllerWithHandle(session, handle);
    if (controller == nullptr) {
        Error error = ActionRefusal::Refuse(ActionRefusal::INVALID_HANDLE);
        error.AddDebugInformation("Matching handle not found in controller container in %s", worker);
        return error;
    }
    _KRA_ControllerInfo info;
    Error error = internalKraGetControllerInfo(session, handle, &info);
    if (Error::IsError(error)) {
        return error;
    }
    if (test == SupportTest::ReadPatrol && info.readPatrolSupport == 0) {
        return ActionRefusal::Refuse(ActionRefusal::NOT_SUPPORTED,
                                     "Read Patrol not supported by this controller");
    }
    Setter setter(controller->GetEntry(), static_cast<BYTE>(state != 0 ? 1 : 0));
    return setter.Invoke();
}

} // namespace

CConsolidatedError internalKraReadPatrolSetState(Session* session, DWORD controllerHandle, DWORD state) {
    return setPolicy<CIoctlRaidCfg_SetReadPatrol>(session, controllerHandle, state,
                                                  "internalKraReadPatrolSetState", SupportTest::ReadPatrol);
}

CConsolidatedError internalKraROHISetState(Session* session, DWORD controllerHandle, DWORD state) {
    return setPolicy<CIoctlRaidCfg_SetROHI>(session, controllerHandle, state, "internalKraROHISetState",
                                            SupportTest::None);
}

CConsolidatedError internalKraRefreshPartitionInfo(Session* session) {
    Error error;
    if (session == nullptr) {
        return error;
    }
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        CIoctlRaidDeviceRefreshPartitionInfoGroup request(controller->GetEntry());
        // The reply is checked too, so that a controller that refuses the
        // refresh in its status word is not reported as refreshed.
        request.SetAutoVerify(true);
        error = request.Invoke();
    }
    return error;
}

_KRA_Error KraReadPatrolSetState(DWORD controllerHandle, DWORD state) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraReadPatrolSetState(session, controllerHandle, state); });
}

_KRA_Error KraROHISetState(DWORD controllerHandle, DWORD state) {
    return RunKraFrame(
        0, [&](Session* session) { return internalKraROHISetState(session, controllerHandle, state); });
}

_KRA_Error KraRefreshPartitionInfo() {
    return RunKraFrame(0, [&](Session* session) { return internalKraRefreshPartitionInfo(session); });
}
