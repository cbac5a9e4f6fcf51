/*
 * Stages one action across a controller's volumes, then proves that the driver holds exactly that
 * staging before the trigger goes out. Both passes are handed as callbacks to stageAndTrigger,
 * which supplies the controller. They share one rule for the expected value, the action code where
 * the handle equals targetHandle and 0 elsewhere, so a change to the rule must be made in both.
 */
#include "VolumeTransaction.h"

#include "Controller.h"
#include "ModelRequests.h"
#include "Session.h"

#include "ioctl/CIoctlRaidVolume_SetAction.h"

VolumeTransaction::VolumeTransaction(DWORD controllerHandleValue, DWORD volumeHandle)
    : TransactionManager(controllerHandleValue, volumeHandle) {}

CConsolidatedError VolumeTransaction::singleVolumeTransaction(const Session& session, HANDLE device,
                                                              VolumeActionCode actionCode) {
    // The callbacks capture this call's parameters by reference, so they must not be kept beyond
    // it.
    return stageAndTrigger(
        session, device, RaidCfgTrigger::VolumeActions,
        [&](const Controller& controller) { return stage(controller, device, actionCode); },
        [&](const Controller& controller) { return validate(controller, device, actionCode); });
}

CConsolidatedError VolumeTransaction::stage(const Controller& controller, HANDLE device,
                                            VolumeActionCode actionCode) {
    CConsolidatedError result;
    for (const auto& volume : controller.GetVolumes()) {
        if (volume->GetVolumeGroup() == nullptr) {
            continue;
        }
        // With target handle 7 and volumes 5, 7 and 9, the values written are 0, the action code
        // and 0. The zeros matter because validate rejects a non-zero action on a volume other
        // than the target.
        DWORD value = volume->GetHandle() == targetHandle ? static_cast<DWORD>(actionCode) : 0;
        result = Model::MakeVerifiedRequest<CIoctlRaidVolume_SetAction>(device, volume->GetOrdinal(), value)
                     ->Invoke();
        if (CConsolidatedError::IsError(result)) {
            result.AddDebugInformation(
                "Could not get set volume Action in VolumeTransaction::singleVolumeTransaction");
        }
    }
    return result;
}

CConsolidatedError VolumeTransaction::validate(const Controller& controller, HANDLE device,
                                               VolumeActionCode actionCode) {
    CConsolidatedError result;
    // The count comes from the record the controller already holds; without one it is 0 and the
    // loop is skipped.
    DWORD numVolumes =
        controller.GetConfigGroup() != nullptr ? controller.GetConfigGroup()->GetNumRaidDevs() : 0;
    for (DWORD ordinal = 0; ordinal < numVolumes; ++ordinal) {
        auto fresh = Model::MakeVerifiedRequest<CIoctlRaidVolumeGroup>(device, ordinal);
        result = fresh->Invoke();
        if (CConsolidatedError::IsError(result)) {
            result.AddDebugInformation("Could not get current volume information for volume index: %d",
                                       static_cast<int>(ordinal));
            return result;
        }
        RaidVolume* volume = controller.GetVolumeByOrdinal(ordinal);
        if (volume == nullptr) {
            result.SetError(CConsolidatedError::GENERAL_ERROR_INVALID_VALUE,
                            "Could not get volume by LOZ ordinal");
            return result;
        }
        DWORD expected = volume->GetHandle() == targetHandle ? static_cast<DWORD>(actionCode) : 0;
        // The name comparison catches a different volume now sitting at this ordinal, and the
        // action comparison catches a staged value that did not arrive. Either one stops the
        // transaction before the trigger.
        if (RaidVolume::NameOf(*volume->GetVolumeGroup()) != RaidVolume::NameOf(*fresh) ||
            fresh->GetStagedAction() != expected) {
            result.SetError(
                CConsolidatedError::RAID_CONFIG_STATUS_CONFIG_CHANGED, nullptr,
                "Could not validate the setup of volume transaction, config of volumes has changed");
            return result;
        }
    }
    return result;
}
