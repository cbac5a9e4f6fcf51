// Texts of Win32 error numbers.
#pragma once

#include "Win32Types.h"

namespace Platform {

// FormatMessageA for FORMAT_MESSAGE_FROM_SYSTEM with FORMAT_MESSAGE_ALLOCATE_BUFFER
// (the buffer argument then receives a pointer to release with LocalFree) or into
// the caller's buffer. Returns the number of characters written, 0 when the system
// has no text for the number.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);
HLOCAL LocalFree(HLOCAL memory);

} // namespace Platform
