// The refusals of the C API's actions: type 4 errors whose code carries the
// family 0xA001 in its high 16 bits and the C API status number in its low 16
// bits. The code is built from the number itself, so a status that has no row
// of its own in the status map (38, a rebuild onto an unfitting disk) still
// keeps its number in the code; the C API record then shows the status that
// the map gives for that code.
#pragma once

#include "errors/CConsolidatedError.h"

namespace ActionRefusal {

// Status numbers the actions refuse with.
constexpr DWORD INVALID_HANDLE = 3;
constexpr DWORD INVALID_SESSION = 8;
constexpr DWORD NOT_SUPPORTED = 14;
constexpr DWORD INVALID_STATE = 18;
constexpr DWORD RETRIES_EXCEEDED = 19;
constexpr DWORD WRONG_PASSWORD = 20;
constexpr DWORD MARK_AS_NORMAL_FAILED = 30;
constexpr DWORD UNCHECK_JOURNALING_DRIVE_FAILED = 36;
constexpr DWORD UNFIT_DISK = 38;
constexpr DWORD INVALID_DISK = 43;

// The error code of the status number.
constexpr DWORD CodeOf(DWORD status) {
    return CConsolidatedError::ZUL_ERROR_FAMILY | (status & 0xFFFF);
}

// Type 4 with the status's code; the text, when given, as the message.
CConsolidatedError Refuse(DWORD status, const char* message = nullptr);

} // namespace ActionRefusal
