#include "TransactionDemo.h"

#include "DemoNames.h"

#include "locator/DeviceLocator.h"
#include "model/DiskTransaction.h"
#include "model/Session.h"

#include <cstdio>

namespace {

// The driver's usage code of a pass-through disk.
constexpr DWORD USAGE_PASS_THROUGH = 2;

// The returned pointer belongs to the session and is valid only while the session lives.
// Controllers without a table entry are passed over because markAsSpare locks the device through
// that entry.
Disk* passThroughRaidDisk(const Session& session) {
    for (const auto& controller : session.GetControllers()) {
        if (controller->GetKind() != ControllerKind::Ahci || controller->GetEntry() == nullptr) {
            continue;
        }
        for (const auto& disk : controller->GetDisks()) {
            // The record test comes first because the group pointer is dereferenced right after
            // it.
            if (disk->HasRaidRecord() && disk->GetRaidDiskGroup()->GetDiskUsageCode() == USAGE_PASS_THROUGH) {
                return disk.get();
            }
        }
    }
    return nullptr;
}

void printDisk(const char* when, const Disk* disk) {
    if (disk == nullptr) {
        std::printf("  %s: the disk is not found\n", when);
        return;
    }
    CIoctlRaidDiskGroup* record = disk->GetRaidDiskGroup();
    if (record == nullptr) {
        std::printf("  %s: disk %u has no RAID disk record\n", when,
                    static_cast<unsigned>(disk->GetHandle()));
        return;
    }
    std::printf("  %s: disk %u \"%s\"  usage code %u, state flags 0x%X, staged action %u\n", when,
                static_cast<unsigned>(disk->GetHandle()), DemoNames::Trimmed(disk->GetName()).c_str(),
                static_cast<unsigned>(record->GetDiskUsageCode()),
                static_cast<unsigned>(record->GetDiskStateFlags()),
                static_cast<unsigned>(record->GetStagedAction()));
}

// Claims the disk and then marks it as spare, holding the controller's device
// lock as an action does.
CConsolidatedError markAsSpare(const Session& session, const Disk& disk) {
    const Controller& controller = *disk.GetOwner();
    HANDLE device = DeviceLocator::Lock(controller.GetEntry());
    DiskTransaction transaction(controller.GetHandle(), disk.GetHandle());
    // The spare action is sent only when the claim succeeded; otherwise the claim's error is the
    // result.
    CConsolidatedError result = transaction.singleDiskTransaction(session, device, DiskActionCodeClaim);
    if (CConsolidatedError::IsSuccessful(result)) {
        result = transaction.singleDiskTransaction(session, device, DiskActionCodeSpare);
    }
    // Reached after success and failure alike, so the lock is released before the result is
    // returned.
    DeviceLocator::Unlock(device);
    return result;
}

} // namespace

void DemonstrateMarkAsSpare() {
    std::printf("Mark as spare through a disk transaction:\n");
    // Kept outside the block because the disk object dies with the first session.
    DWORD handle = 0;
    {
        Session before;
        before.Populate();
        Disk* disk = passThroughRaidDisk(before);
        if (disk == nullptr) {
            std::printf("  no pass-through RAID disk on a SATA controller\n");
            return;
        }
        handle = disk->GetHandle();
        printDisk("before", disk);
        CConsolidatedError result = markAsSpare(before, *disk);
        if (CConsolidatedError::IsSuccessful(result)) {
            std::printf("  claim, then spare: success\n");
        } else {
            std::printf("  claim, then spare: failed with 0x%08X %s %s\n",
                        static_cast<unsigned>(result.GetErrorCode()), result.ErrorMessageText().c_str(),
                        result.DebugInformationText().c_str());
        }
    }
    Session after;
    after.Populate();
    // A null lookup result is allowed here: printDisk then reports that the disk is not found.
    printDisk("after", after.GetDiskByHandle(handle));
}
