// One disk action on a controller: the action code is staged on the target disk
// and 0 on the controller's other RAID disks, the staging is read back, and the
// disk-actions trigger is fired.
#pragma once

#include "TransactionManager.h"

class DiskTransaction : public TransactionManager {
public:
    // Busy retries of staging one disk, and the pause after each.
    static constexpr int BUSY_RETRIES = 5;
    static constexpr DWORD BUSY_PAUSE_MILLISECONDS = 1000;

    DiskTransaction(DWORD controllerHandle, DWORD diskHandle);

    // Stages, validates, triggers and waits; a failing step returns at once. The
    // session's model objects describe the configuration as it was read and are
    // left as they are.
    CConsolidatedError singleDiskTransaction(const Session& session, HANDLE device,
                                             DiskActionCode actionCode);

private:
    CConsolidatedError stage(const Controller& controller, HANDLE device, DiskActionCode actionCode);
    CConsolidatedError validate(const Controller& controller, HANDLE device, DiskActionCode actionCode);
};
