// Per-thread state of the platform: last error and thread id.
#pragma once

#include "Win32Types.h"

namespace Platform {

DWORD GetLastError();
void SetLastError(DWORD error);
// Non-zero, unique among the threads alive in the process.
DWORD GetCurrentThreadId();

} // namespace Platform
