/*
 * Stages one action code across a controller's RAID disks and reads the staging back.
 * singleDiskTransaction passes both steps as callbacks to the inherited stageAndTrigger, which
 * hands them the controller. stage writes through the model's disks, while validate walks the
 * ordinals of the configuration and compares each fresh record with the model's. Both recognise
 * the target by its handle, not by its ordinal.
 */
#include "DiskTransaction.h"

#include "Controller.h"
#include "ModelRequests.h"
#include "Session.h"

#include "ioctl/CIoctlRaidDiskSetters.h"
#include "platform/Clock.h"

namespace {

CConsolidatedError writeAction(HANDLE device, DWORD ordinal, DWORD value) {
    return Model::MakeVerifiedRequest<CIoctlRaidDisk_SetAction>(device, ordinal, value)->Invoke();
}

} // namespace

DiskTransaction::DiskTransaction(DWORD controllerHandleValue, DWORD diskHandle)
    : TransactionManager(controllerHandleValue, diskHandle) {}

CConsolidatedError DiskTransaction::singleDiskTransaction(const Session& session, HANDLE device,
                                                          DiskActionCode actionCode) {
    // The lambdas capture the arguments by reference, so they are valid only while this call runs.
    return stageAndTrigger(
        session, device, RaidCfgTrigger::DiskActions,
        [&](const Controller& controller) { return stage(controller, device, actionCode); },
        [&](const Controller& controller) { return validate(controller, device, actionCode); });
}

CConsolidatedError DiskTransaction::stage(const Controller& controller, HANDLE device,
                                          DiskActionCode actionCode) {
    CConsolidatedError result;
    for (const auto& disk : controller.GetDisks()) {
        if (!disk->HasRaidRecord()) {
            continue; // a port disk without RAID record
        }
        // With three disks and the second as target, the values are 0, the action code, 0;
        // validate expects the same pattern.
        DWORD value = disk->GetHandle() == targetHandle ? static_cast<DWORD>(actionCode) : 0;
        result = writeAction(device, disk->GetOrdinal(), value);
        if (CConsolidatedError::IsBusy(result)) {
            // The driver is enumerating hardware: once more at once, then after pauses.
            for (int retry = 0; retry < BUSY_RETRIES; ++retry) {
                // The first retry follows the refused write at once. A disk that stays busy gets
                // six writes in all and five pauses of 1000 ms, about five seconds, before the
                // loop gives up.
                result = writeAction(device, disk->GetOrdinal(), value);
                if (!CConsolidatedError::IsBusy(result)) {
                    break;
                }
                Platform::Sleep(BUSY_PAUSE_MILLISECONDS);
            }
        }
        if (CConsolidatedError::IsError(result)) {
            result.AddDebugInformation(
                "Could not get set disk Action in DiskTransaction::singleDiskTransaction");
        }
    }
    return result;
}

CConsolidatedError DiskTransaction::validate(const Controller& controller, HANDLE device,
                                             DiskActionCode actionCode) {
    CConsolidatedError result;
    DWORD numDisks = controller.GetConfigGroup() != nullptr ? controller.GetConfigGroup()->GetNumDisks() : 0;
    for (DWORD ordinal = 0; ordinal < numDisks; ++ordinal) {
        std::unique_ptr<CIoctlRaidDiskGroup> fresh;
        result = Disk::ReadRaidRecord(device, ordinal, fresh);
        if (CConsolidatedError::IsError(result)) {
            result.AddDebugInformation("Could not get current disk information for disk index: %d",
                                       static_cast<int>(ordinal));
            return result;
        }
        // The ordinal ties the fresh record to the model's disk; an ordinal the model does not
        // know ends the check with an error.
        Disk* disk = controller.GetDiskByOrdinal(ordinal);
        if (disk == nullptr) {
            result.SetError(CConsolidatedError::GENERAL_ERROR_INVALID_VALUE,
                            "Could not get disk by LOZ ordinal");
            return result;
        }
        DWORD expected = disk->GetHandle() == targetHandle ? static_cast<DWORD>(actionCode) : 0;
        // The serial number shows that the ordinal still means the same drive, the staged action
        // that the driver holds the value stage wrote. A difference in either is reported as a
        // changed configuration.
        if (Disk::SerialNumberOf(*disk->GetRaidDiskGroup()) != Disk::SerialNumberOf(*fresh) ||
            fresh->GetStagedAction() != expected) {
            result.SetError(CConsolidatedError::RAID_CONFIG_STATUS_CONFIG_CHANGED, nullptr,
                            "Could not validate the setup of disk transaction, config of disks has changed");
            return result;
        }
    }
    return result;
}
