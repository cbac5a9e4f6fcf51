// The step that most volume actions end with: under the controller's device
// lock, a volume transaction stages the action code on the volume, fires the
// volume-actions trigger and waits for the driver. The verify and policy
// actions first write the action's parameter to field 853 of the volume.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"
#include "model/TransactionCodes.h"

namespace VolumeActionStep {

// Locks the controller's device entry for the transaction (status 3 without
// one); debugLine is added when it fails.
CConsolidatedError Run(const Session& session, const Controller& controller, DWORD volumeHandle,
                       VolumeActionCode code, const char* debugLine);
// As Run, after writing the parameter to field 853 under the same lock; a
// failed write adds parameterDebugLine and sends nothing more.
CConsolidatedError RunWithParameter(const Session& session, const Controller& controller,
                                    const RaidVolume& volume, DWORD parameter, VolumeActionCode code,
                                    const char* parameterDebugLine, const char* debugLine);
// The parameter and the transaction on a device the caller has locked.
CConsolidatedError WriteParameterAndRun(const Session& session, HANDLE device, const Controller& controller,
                                        const RaidVolume& volume, DWORD parameter, VolumeActionCode code,
                                        const char* parameterDebugLine, const char* debugLine);

} // namespace VolumeActionStep
