#include "SessionPrinter.h"

#include "DemoOutput.h"
#include "ModelPrinter.h"

#include "model/Session.h"

#include <cstdio>
#include <vector>

void PrintSession() {
    Session session;
    CConsolidatedError result = session.Populate();
    if (CConsolidatedError::IsSuccessful(result)) {
        result = session.forEachController();
    }
    DemoOutput::Line("Session: %zu controllers, two SATA controllers %s, NVMe or spanning added %s",
                     session.GetControllers().size(), session.HasTwoSataControllers() ? "yes" : "no",
                     session.HasNvmeOrSpanning() ? "yes" : "no");
    std::vector<const Controller*> controllers;
    for (const auto& controller : session.GetControllers()) {
        PrintController(*controller);
        controllers.push_back(controller.get());
    }
    PrintModelCounts(controllers);
    if (CConsolidatedError::IsError(result)) {
        std::printf("  population failed: %s %s\n", result.ErrorMessageText().c_str(),
                    result.DebugInformationText().c_str());
    }
}
