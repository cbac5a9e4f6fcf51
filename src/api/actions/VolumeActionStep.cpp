#include "VolumeActionStep.h"

#include "ActionDeviceLock.h"

#include "ioctl/CIoctlRaidDeviceCfgSetters.h"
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

CConsolidatedError Run(const Session& session, const Controller& controller, DWORD volumeHandle,
                       VolumeActionCode code, const char* debugLine) {
    return UnderDeviceLock(controller, [&](HANDLE device) {
        return transaction(session, device, controller, volumeHandle, code, debugLine);
    });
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
    return UnderDeviceLock(controller, [&](HANDLE device) {
        return WriteParameterAndRun(session, device, controller, volume, parameter, code, parameterDebugLine,
                                    debugLine);
    });
}

} // namespace VolumeActionStep
