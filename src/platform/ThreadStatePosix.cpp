#include "ThreadState.h"

#include <atomic>

namespace Platform {
namespace {

thread_local DWORD lastError = 0;
// Starts at 1 because 0 marks a thread without an id.
std::atomic<DWORD> nextThreadId{1};
thread_local DWORD threadId = 0;

} // namespace

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

DWORD GetCurrentThreadId() {
    if (threadId == 0) {
        threadId = nextThreadId.fetch_add(1);
    }
    return threadId;
}

} // namespace Platform
