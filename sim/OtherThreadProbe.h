// Tries a mutex from a thread other than the caller's, as a driver that checks
// who holds a device's mutex needs: one long-lived probing thread serves every
// check, so that no request starts and joins a thread of its own.
#pragma once

#include "platform/Win32Types.h"

namespace Sim {

// The result of a wait with no time-out on the mutex, made on the probing
// thread; when that wait took the mutex (WAIT_OBJECT_0 or WAIT_ABANDONED), the
// probing thread releases it again before this returns.
DWORD ProbeMutexFromOtherThread(HANDLE mutex);

} // namespace Sim
