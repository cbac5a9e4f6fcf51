// The steps of an action's transaction: each stages one action code and
// triggers it; a failing step ends the sequence. The debug texts come after
// the steps: a step's own text only when that step failed, then the action's
// text whenever the result is a failure, so a failing first step carries both
// texts in that order. Nothing is undone: the steps before a failing one stay
// carried out.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"
#include "model/TransactionCodes.h"

#include <functional>
#include <initializer_list>

struct TransactionStep {
    DWORD code;
    // Added when this step failed; null for none.
    const char* debugWhenFailed = nullptr;
};

// Runs one step on the locked device and returns its result.
using StepRunner = std::function<CConsolidatedError(HANDLE device, DWORD code)>;

// Under the controller's device lock (status 3 without a device entry), the
// steps in order through the runner; debugOnFailure, when given, is added to
// any failure.
CConsolidatedError RunTransactionSteps(const Controller& controller,
                                       std::initializer_list<TransactionStep> steps,
                                       const char* debugOnFailure, const StepRunner& runStep);

// The steps as disk actions on one disk of the controller (DiskTransaction).
CConsolidatedError RunDiskActionSteps(const Session& session, const Controller& controller, DWORD diskHandle,
                                      std::initializer_list<TransactionStep> steps,
                                      const char* debugOnFailure);
