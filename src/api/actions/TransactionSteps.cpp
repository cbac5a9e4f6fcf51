#include "TransactionSteps.h"

#include "ActionDeviceLock.h"

#include "model/DiskTransaction.h"

CConsolidatedError RunTransactionSteps(const Controller& controller,
                                       std::initializer_list<TransactionStep> steps,
                                       const char* debugOnFailure, const StepRunner& runStep) {
    return UnderDeviceLock(controller, [&](HANDLE device) {
        CConsolidatedError result;
        const TransactionStep* failed = nullptr;
        for (const TransactionStep& step : steps) {
            result = runStep(device, step.code);
            if (CConsolidatedError::IsError(result)) {
                failed = &step;
                break;
            }
        }
        if (failed != nullptr && failed->debugWhenFailed != nullptr) {
            result.AddDebugInformation(failed->debugWhenFailed);
        }
        if (CConsolidatedError::IsError(result) && debugOnFailure != nullptr) {
            result.AddDebugInformation(debugOnFailure);
        }
        return result;
    });
}

CConsolidatedError RunDiskActionSteps(const Session& session, const Controller& controller, DWORD diskHandle,
                                      std::initializer_list<TransactionStep> steps,
                                      const char* debugOnFailure) {
    DiskTransaction transaction(controller.GetHandle(), diskHandle);
    return RunTransactionSteps(controller, steps, debugOnFailure, [&](HANDLE device, DWORD code) {
        return transaction.singleDiskTransaction(session, device, static_cast<DiskActionCode>(code));
    });
}
