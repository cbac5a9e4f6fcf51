/*
 * Populates one session, runs its per-controller step if that succeeded, and prints the summary
 * and each controller through PrintController.
 */
#include "SessionPrinter.h"

#include "ModelPrinter.h"

#include "model/Session.h"

#include <cstdio>

void PrintSession() {
    Session session;
    CConsolidatedError result = session.Populate();
    if (CConsolidatedError::IsSuccessful(result)) {
        result = session.forEachController();
    }
    std::printf("Session: %zu controllers, two SATA controllers %s, NVMe or spanning added %s\n",
                session.GetControllers().size(), session.HasTwoSataControllers() ? "yes" : "no",
                session.HasNvmeOrSpanning() ? "yes" : "no");
    for (const auto& controller : session.GetControllers()) {
        PrintController(*controller);
    }
    // Comes last, so that whatever a failed population did build is printed before the error.
    if (CConsolidatedError::IsError(result)) {
        std::printf("  population failed: %s %s\n", result.ErrorMessageText().c_str(),
                    result.DebugInformationText().c_str());
    }
}
