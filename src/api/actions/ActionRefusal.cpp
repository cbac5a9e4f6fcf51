#include "ActionRefusal.h"

namespace ActionRefusal {

CConsolidatedError Refuse(DWORD status, const char* message) {
    CConsolidatedError error;
    error.SetError(CodeOf(status), message);
    return error;
}

} // namespace ActionRefusal
