// The errors the C API's queries raise in common.
#pragma once

#include "errors/CConsolidatedError.h"

namespace KraErrors {

// Type 4 with the code and, when given, the text as message.
CConsolidatedError Make(DWORD code, const char* message = nullptr);
// A handle that matches no object: 0xA0000004 with "Invalid Handle passed in
// <worker>, Received: <handle>".
CConsolidatedError InvalidHandle(const char* worker, DWORD handle);

} // namespace KraErrors
