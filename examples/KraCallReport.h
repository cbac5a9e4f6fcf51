// Printing the outcome of the example's C API calls.
#pragma once

#include "errors/KraError.h"

#include <string>
#include <vector>

namespace KraCallReport {

// A UTF-16 text of the C API's record as plain text.
std::string Narrow(const WCHAR* text);
// Prints "success" or the status, code, message and debug text, and releases
// the record's texts; true on success.
bool Report(_KRA_Error record, const char* call);
// The complete list of a handle query of the session; empty when it fails.
std::vector<DWORD> HandleList(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session);

} // namespace KraCallReport
