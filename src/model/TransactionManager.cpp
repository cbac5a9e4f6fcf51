/*
 * Carries out a configuration change in steps: stage it on the controller, validate it, check that
 * no actions are in progress, clear an old error, write the trigger and poll for completion. The
 * outcome is then taken from the record's ErrorNum. The steps share configGroup, which each read
 * replaces and TriggerTransaction drops at the end, so pointers into it must not be kept.
 */
#include "TransactionManager.h"

#include "Controller.h"
#include "ModelRequests.h"
#include "Session.h"

#include "ioctl/CIoctlRaidCfgSetters.h"
#include "platform/Clock.h"

TransactionManager::TransactionManager(DWORD controllerHandleValue, DWORD targetHandleValue)
    : controllerHandle(controllerHandleValue), targetHandle(targetHandleValue) {}

TransactionManager::~TransactionManager() = default;

// The session keeps ownership of the controller; null means that no handle in its current list
// matches.
Controller* TransactionManager::findController(const Session& session) const {
    for (const auto& controller : session.GetControllers()) {
        if (controller->GetHandle() == controllerHandle) {
            return controller.get();
        }
    }
    return nullptr;
}

CConsolidatedError TransactionManager::stageAndTrigger(const Session& session, HANDLE device,
                                                       RaidCfgTrigger trigger, const Step& stage,
                                                       const Step& validate) {
    CConsolidatedError result;
    Controller* controller = findController(session);
    if (controller != nullptr) {
        result = stage(*controller);
        if (CConsolidatedError::IsError(result)) {
            return result;
        }
        // Works on the controller as staging left it. A failure in either step returns before any
        // trigger is written.
        result = validate(*controller);
        if (CConsolidatedError::IsError(result)) {
            return result;
        }
    }
    result = TriggerTransaction(device, trigger);
    return result;
}

CConsolidatedError TransactionManager::readConfiguration(HANDLE device) {
    // Each read makes a new request, so nothing from an earlier reply is left in the record. The
    // member is replaced even when the request then fails.
    configGroup = Model::MakeVerifiedRequest<CIoctlRaidCfgGroup>(device);
    return configGroup->Invoke();
}

CConsolidatedError TransactionManager::TriggerTransaction(HANDLE device, RaidCfgTrigger trigger) {
    CConsolidatedError result = writeTrigger(device, trigger);
    // writeTrigger has several exits; dropping the record here covers each normal return.
    configGroup.reset();
    return result;
}

CConsolidatedError TransactionManager::writeTrigger(HANDLE device, RaidCfgTrigger trigger) {
    CConsolidatedError result = readConfiguration(device);
    if (CConsolidatedError::IsError(result)) {
        return result;
    }
    if (configGroup->HasActionsInProgress()) {
        // Another change is still being carried out; a trigger now would not be
        // taken, so this change is not made.
        result.SetError(CConsolidatedError::GENERAL_ERROR_DRIVER_BUSY, nullptr,
                        "Changes are still pending in the configuration. Not going to trigger the action!");
        return result;
    }
    // A status left by an earlier change would otherwise be taken for the outcome of this trigger
    // when waitForTransaction reads ErrorNum.
    if (configGroup->GetErrorNum() != 0) {
        result = Model::MakeVerifiedRequest<CIoctlRaidCfg_ClearErrorNum>(device)->Invoke();
        if (CConsolidatedError::IsError(result)) {
            result.AddDebugInformation("Unable to clear Error. Not going to trigger the action!");
            return result;
        }
    }
    result =
        Model::MakeVerifiedRequest<CIoctlRaidCfg_SetTrigger>(device, static_cast<DWORD>(trigger))->Invoke();
    if (CConsolidatedError::IsError(result)) {
        return result;
    }
    result = waitForTransaction(trigger, device);
    if (CConsolidatedError::IsError(result)) {
        result.AddDebugInformation("Unable to verify the trigger!");
    }
    return result;
}

CConsolidatedError TransactionManager::waitForTransaction(RaidCfgTrigger trigger, HANDLE device) {
    CConsolidatedError result = readConfiguration(device);
    // A busy reply is not final: the loop below reads again, just as it does while actions are in
    // progress.
    if (CConsolidatedError::IsError(result) && !CConsolidatedError::IsBusy(result)) {
        return result;
    }
    bool complete = false;
    // The read above comes on top of WAIT_READS, so the record is read at most WAIT_READS + 1
    // times, with a pause before each repeated read.
    for (int readsLeft = WAIT_READS;; --readsLeft) {
        if (CConsolidatedError::IsSuccessful(result) && !configGroup->HasActionsInProgress()) {
            complete = true;
            break;
        }
        // Tested before the pause, so the last read is not followed by a wait that nothing would
        // use.
        if ((CConsolidatedError::IsError(result) && !CConsolidatedError::IsBusy(result)) || readsLeft == 0) {
            break;
        }
        Platform::Sleep(WAIT_PAUSE_MILLISECONDS);
        result = readConfiguration(device);
    }
    if (!complete) {
        result.AddDebugInformation("TimedOut waiting for transaction to complete!");
        if (CConsolidatedError::IsError(result)) {
            return result;
        }
    }
    // Read as signed: 0xFFFFFFFF becomes -1, which ToErrorCode turns into 0xA006001D.
    auto status = static_cast<std::int32_t>(configGroup->GetErrorNum());
    if (status != CfgStatus::NONE) {
        result.SetError(CfgStatus::ToErrorCode(status));
        result.AddErrorMessage("TriggerTransaction operation failed for Trigger: %s",
                               RaidCfgTriggerName(trigger));
    }
    return result;
}
