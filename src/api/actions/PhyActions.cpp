#include "PhyActions.h"

#include "ActionRefusal.h"
#include "TransactionSteps.h"

#include "api/ControllerOfObject.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraFrame.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"

namespace {

using Error = CConsolidatedError;

// Both actions from the end device's info on: the support tests, the owning
// controller, the transaction.
Error actOnEndDevice(Session* session, PhyDiskAction action, const _KRA_EndDeviceInfo& device) {
    Error error = PhyActionRules::CheckPort(action, device);
    if (Error::IsError(error)) {
        return error;
    }
    Controller* controller = nullptr;
    error = getControllerOfDisk(session, device.endDeviceHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    _KRA_ControllerInfo controllerInfo;
    error = internalKraGetControllerInfo(session, controller->GetHandle(), &controllerInfo);
    if (Error::IsError(error)) {
        return error;
    }
    error = PhyActionRules::CheckController(action, controllerInfo);
    if (Error::IsError(error)) {
        return error;
    }
    return PhyActionRules::RunTransaction(*session, *controller, device.endDeviceHandle, action);
}

Error actOnPhy(Session* session, PhyDiskAction action, DWORD phyHandle) {
    _KRA_PhyInfo phy;
    Error error = internalKraGetPhyInfo(session, phyHandle, &phy);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Invalid phyHandle");
        return error;
    }
    _KRA_EndDeviceInfo device;
    error = internalKraGetEndDeviceInfo(session, phy.deviceHandle, &device);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Invalid DeviceHandle in PhyInfo!");
        return error;
    }
    return actOnEndDevice(session, action, device);
}

} // namespace

namespace PhyActionRules {

CConsolidatedError CheckPort(PhyDiskAction action, const _KRA_EndDeviceInfo& device) {
    if (action == PhyDiskAction::Locate && device.locateLEDSupport == 0) {
        return ActionRefusal::Refuse(ActionRefusal::NOT_SUPPORTED,
                                     "Locate LED support is not available for this port");
    }
    if (action == PhyDiskAction::Remove && device.removeDiskSupport == 0) {
        return ActionRefusal::Refuse(ActionRefusal::NOT_SUPPORTED,
                                     "Remove disk is not available for this port");
    }
    return Error();
}

CConsolidatedError CheckController(PhyDiskAction action, const _KRA_ControllerInfo& controller) {
    if (action == PhyDiskAction::Locate && controller.phyLocateSupport == 0) {
        return ActionRefusal::Refuse(ActionRefusal::NOT_SUPPORTED,
                                     "Locate LED support is not available for this controller");
    }
    if (action == PhyDiskAction::Remove && controller.supportsRemoveDisk == 0) {
        return ActionRefusal::Refuse(ActionRefusal::NOT_SUPPORTED,
                                     "Remove disk is not available for this controller");
    }
    return Error();
}

CConsolidatedError RunTransaction(const Session& session, const Controller& controller, DWORD diskHandle,
                                  PhyDiskAction action) {
    if (action == PhyDiskAction::Locate) {
        return RunDiskActionSteps(session, controller, diskHandle,
                                  {{DiskActionCodeLocate, "Unable to locate the disk"}}, nullptr);
    }
    return RunDiskActionSteps(session, controller, diskHandle,
                              {{DiskActionCodeRemove, "Unable to remove disk"}}, nullptr);
}

} // namespace PhyActionRules

CConsolidatedError internalKraPhyLocate(Session* session, DWORD phyHandle, DWORD) {
    return actOnPhy(session, PhyDiskAction::Locate, phyHandle);
}

CConsolidatedError internalKraPhyRemove(Session* session, DWORD phyHandle, DWORD) {
    return actOnPhy(session, PhyDiskAction::Remove, phyHandle);
}

CConsolidatedError internalKraPortLocate(Session* session, DWORD portHandle) {
    _KRA_PortInfo port;
    Error error = internalKraGetPortInfo(session, portHandle, &port);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Invalid portHandle");
        return error;
    }
    if (port.localDeviceType != KraDeviceTypeEndDevice) {
        return ActionRefusal::Refuse(ActionRefusal::NOT_SUPPORTED, "Portlocate not supported for this Port");
    }
    _KRA_EndDeviceInfo device;
    error = internalKraGetEndDeviceInfo(session, port.localDeviceHandle, &device);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Invalid DeviceHandle in PortInfo!");
        return error;
    }
    return actOnEndDevice(session, PhyDiskAction::Locate, device);
}

_KRA_Error KraPhyLocate(DWORD phyHandle, DWORD mode) {
    return RunKraFrame(0, [&](Session* session) { return internalKraPhyLocate(session, phyHandle, mode); });
}

_KRA_Error KraPhyRemove(DWORD phyHandle, DWORD mode) {
    return RunKraFrame(0, [&](Session* session) { return internalKraPhyRemove(session, phyHandle, mode); });
}

_KRA_Error KraPortLocate(DWORD portHandle) {
    return RunKraFrame(0, [&](Session* session) { return internalKraPortLocate(session, portHandle); });
}
