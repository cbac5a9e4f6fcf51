#include "VolumeActionStep.h"

#include "api/KraErrors.h"
#include "ioctl/CIoctlRaidDeviceCfgSetters.h"
#include "locator/ScopedDeviceLock.h"
#include "model/VolumeTransaction.h"

namespace VolumeActionStep {

namespace {

CConsolidatedError transaction(const Session& session, HANDLE device, const Controller& controller,
                               DWORD volumeHandle, VolumeActionCode code, const char* debugLine) {
    VolumeTransaction change(controller.GetHandle(), volumeHandle);
    CConsolidatedError error = change.singleVolumeTransaction(session, device, code);
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation(debugLine);
    }
    return error;
}

} // namespace

CConsolidatedError NoDeviceEntry() {
    return KraErrors::Make(CConsolidatedError::ZUL_ERROR_INVALID_HANDLE);
}

CConsolidatedError Run(const Session& session, const Controller& controller, DWORD volumeHandle,
                       VolumeActionCode code, const char* debugLine) {
    if (controller.GetEntry() == nullptr) {
        return NoDeviceEntry();
    }
    DeviceLocator::ScopedDeviceLock lock(controller.GetEntry());
    return transaction(session, lock.Device(), controller, volumeHandle, code, debugLine);
}

CConsolidatedError WriteParameterAndRun(const Session& session, HANDLE device, const Controller& controller,
                                        const RaidVolume& volume, DWORD parameter, VolumeActionCode code,
                                        const char* parameterDebugLine, const char* debugLine) {
    CIoctlRaidDeviceCfg_SetAction write(device, volume.GetOrdinal(), parameter);
    CConsolidatedError error = write.Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation(parameterDebugLine);
        return error;
    }
    return transaction(session, device, controller, volume.GetHandle(), code, debugLine);
}

CConsolidatedError RunWithParameter(const Session& session, const Controller& controller,
                                    const RaidVolume& volume, DWORD parameter, VolumeActionCode code,
                                    const char* parameterDebugLine, const char* debugLine) {
    if (controller.GetEntry() == nullptr) {
        return NoDeviceEntry();
    }
    DeviceLocator::ScopedDeviceLock lock(controller.GetEntry());
    return WriteParameterAndRun(session, lock.Device(), controller, volume, parameter, code,
                                parameterDebugLine, debugLine);
}

} // namespace VolumeActionStep
