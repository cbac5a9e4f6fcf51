#include "KraErrors.h"

#include <cstdio>

namespace KraErrors {

CConsolidatedError Make(DWORD code, const char* message) {
    CConsolidatedError error;
    error.SetError(code, message);
    return error;
}

CConsolidatedError InvalidHandle(const char* worker, DWORD handle) {
    // The text as the callers have always read it: the handle as a signed number.
    char message[1025];
    std::snprintf(message, sizeof message, "Invalid Handle passed in %s, Received: %d", worker,
                  static_cast<int>(handle));
    return Make(CConsolidatedError::GENERAL_ERROR_INVALID_VALUE, message);
}

} // namespace KraErrors
