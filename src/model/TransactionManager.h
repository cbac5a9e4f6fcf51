// A RAID configuration change on one controller: the caller stages values in
// the configuration records, then a trigger makes the driver carry the change
// out, and the configuration record is polled until no change is pending.
// DiskTransaction and VolumeTransaction stage one disk or volume action; the
// create, expand and migration flows stage their own records and call
// TriggerTransaction directly. A transaction lives for one action.
//
// The device given to each operation is the controller's device handle, which
// the caller has locked through the controller's device event: every request
// goes to the device directly.
#pragma once

#include "TransactionCodes.h"

#include "errors/CConsolidatedError.h"
#include "ioctl/CIoctlRaidCfgGroup.h"

#include <functional>
#include <memory>

class Controller;
class Session;

class TransactionManager {
public:
    // Reads of the configuration record after the first while the change is
    // pending, and the pause before each.
    static constexpr int WAIT_READS = 500;
    static constexpr DWORD WAIT_PAUSE_MILLISECONDS = 100;

    // targetHandle: a disk or a volume handle; a bare trigger does not read it.
    TransactionManager(DWORD controllerHandle, DWORD targetHandle);
    virtual ~TransactionManager();
    TransactionManager(const TransactionManager&) = delete;
    TransactionManager& operator=(const TransactionManager&) = delete;

    // Writes the trigger and waits for the change to complete. While the
    // configuration shows changes still pending nothing is written and the
    // driver-busy code is returned: the change was not made. A wait that runs out
    // after the trigger was written succeeds with a debug text (the change was
    // sent and may still complete); a configuration status left by the driver
    // becomes the error.
    CConsolidatedError TriggerTransaction(HANDLE device, RaidCfgTrigger trigger);

    DWORD GetControllerHandle() const { return controllerHandle; }
    DWORD GetTargetHandle() const { return targetHandle; }

protected:
    // The session's controller with the transaction's controller handle, or null.
    Controller* findController(const Session& session) const;
    using Step = std::function<CConsolidatedError(const Controller&)>;
    // Stages the action on the controller, validates the staging and fires the
    // trigger; a failing step returns at once.
    CConsolidatedError stageAndTrigger(const Session& session, HANDLE device, RaidCfgTrigger trigger,
                                       const Step& stage, const Step& validate);

    // The configuration record read during a trigger; absent outside one.
    std::unique_ptr<CIoctlRaidCfgGroup> configGroup;
    DWORD controllerHandle;
    DWORD targetHandle;

private:
    // Replaces the held configuration record by a fresh read.
    CConsolidatedError readConfiguration(HANDLE device);
    CConsolidatedError writeTrigger(HANDLE device, RaidCfgTrigger trigger);
    CConsolidatedError waitForTransaction(RaidCfgTrigger trigger, HANDLE device);
};
