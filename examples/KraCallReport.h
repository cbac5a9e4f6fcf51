// Printing the outcome of the example's C API calls.
#pragma once

#include "api/KraEndDeviceInfo.h"
#include "errors/KraError.h"

#include <string>
#include <vector>

namespace KraCallReport {

// A UTF-16 text of the C API's record as plain text.
std::string Narrow(const WCHAR* text);
// What a failed call's record says: the text of its error code and the code,
// such as "ZUL Status: Invalid State (code 0xA0010012)".
std::string Failure(const _KRA_Error& record);
// Prints "success", or the failure with the message and debug text it has, and
// releases the record's texts; true on success.
bool Report(_KRA_Error record, const char* call);
// The complete list of a handle query of the session (asked again with the
// count it needs when the first list is too small); empty when it fails. The
// failed query's record goes to failure when given (else it is released);
// failure stays as it is on success.
std::vector<DWORD> HandleList(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session,
                              _KRA_Error* failure = nullptr);

// The end devices of the session that can be read (session 0: as a new
// discovery finds them now).
std::vector<_KRA_EndDeviceInfo> EndDevices(DWORD session);

} // namespace KraCallReport
