#include "ThreadState.h"

namespace Platform {

DWORD GetLastError() {
    return ::GetLastError();
}

void SetLastError(DWORD error) {
    ::SetLastError(error);
}

DWORD GetCurrentThreadId() {
    return ::GetCurrentThreadId();
}

} // namespace Platform
