// The device lock of an action: the controller's device event is waited for
// (without a time-out), the work sends every request of the change to the
// device handle the wait gave, and the event is signalled again however the
// work ends, an exception included. A controller without a device entry
// refuses the action with status 3 and no text.
#pragma once

#include "ActionRefusal.h"

#include "locator/ScopedDeviceLock.h"
#include "model/Controller.h"

template <typename Work> CConsolidatedError UnderDeviceLock(const Controller& controller, Work&& work) {
    if (controller.GetEntry() == nullptr) {
        return ActionRefusal::Refuse(ActionRefusal::INVALID_HANDLE);
    }
    DeviceLocator::ScopedDeviceLock lock(controller.GetEntry());
    return work(lock.Device());
}
