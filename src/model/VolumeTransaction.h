// One volume action on a controller: the action code is staged on the target
// volume and 0 on the controller's other volumes, the staging is read back, and
// the volume-actions trigger is fired. The create, expand and migration flows
// use a transaction with volume handle 0 for its bare trigger.
#pragma once

#include "TransactionManager.h"

class VolumeTransaction : public TransactionManager {
public:
    VolumeTransaction(DWORD controllerHandle, DWORD volumeHandle);

    // Stages, validates, triggers and waits; a failing step returns at once. A
    // busy driver fails the staging: there is no retry.
    CConsolidatedError singleVolumeTransaction(const Session& session, HANDLE device,
                                               VolumeActionCode actionCode);

private:
    CConsolidatedError stage(const Controller& controller, HANDLE device, VolumeActionCode actionCode);
    CConsolidatedError validate(const Controller& controller, HANDLE device, VolumeActionCode actionCode);
};
