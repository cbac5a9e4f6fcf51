#include "PhyActions.h"

#include "api/ControllerOfObject.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "locator/ScopedDeviceLock.h"
#include "model/DiskTransaction.h"

namespace {

using Error = CConsolidatedError;

// Steps 3 to 10 of both actions, from the end device's info on.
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
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED, "Locate LED support is not available for this port");
    }
    if (action == PhyDiskAction::Remove && device.removeDiskSupport == 0) {
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED, "Remove disk is not available for this port");
    }
    return Error();
}

CConsolidatedError CheckController(PhyDiskAction action, const _KRA_ControllerInfo& controller) {
    if (action == PhyDiskAction::Locate && controller.phyLocateSupport == 0) {
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED,
                               "Locate LED support is not available for this controller");
    }
    if (action == PhyDiskAction::Remove && controller.supportsRemoveDisk == 0) {
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED, "Remove disk is not available for this controller");
    }
    return Error();
}

CConsolidatedError RunTransaction(const Session& session, const Controller& controller, DWORD diskHandle,
                                  PhyDiskAction action) {
    if (controller.GetEntry() == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE);
    }
    // A reply's getter may throw: the event is signalled however the transaction ends.
    DeviceLocator::ScopedDeviceLock lock(controller.GetEntry());
    if (lock.Device() == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_HANDLE);
    }
    DiskTransaction transaction(controller.GetHandle(), diskHandle);
    bool locate = action == PhyDiskAction::Locate;
    Error error = transaction.singleDiskTransaction(session, lock.Device(),
                                                    locate ? DiskActionCodeLocate : DiskActionCodeRemove);
    if (Error::IsError(error)) {
        error.AddDebugInformation(locate ? "Unable to locate the disk" : "Unable to remove disk");
    }
    return error;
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
        return KraErrors::Make(Error::ZUL_ERROR_NOT_SUPPORTED, "Portlocate not supported for this Port");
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
