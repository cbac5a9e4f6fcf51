#include "Clock.h"
#include "Sync.h"

namespace Platform {

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    ::InitializeCriticalSection(section);
}
void DeleteCriticalSection(CRITICAL_SECTION* section) {
    ::DeleteCriticalSection(section);
}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    ::EnterCriticalSection(section);
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return ::TryEnterCriticalSection(section);
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    ::LeaveCriticalSection(section);
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return ::CreateEventA(attributes, manualReset, initialState, name);
}
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    return ::CreateEventW(attributes, manualReset, initialState, name);
}
BOOL SetEvent(HANDLE event) {
    return ::SetEvent(event);
}
BOOL ResetEvent(HANDLE event) {
    return ::ResetEvent(event);
}

HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCSTR name) {
    return ::CreateMutexA(attributes, initialOwner, name);
}
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name) {
    return ::CreateMutexW(attributes, initialOwner, name);
}
BOOL ReleaseMutex(HANDLE mutex) {
    return ::ReleaseMutex(mutex);
}
// The documented interface has no owner query.
std::optional<DWORD> MutexOwner(HANDLE) {
    return std::nullopt;
}

HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES* attributes, LONG initialCount, LONG maximumCount, LPCSTR name) {
    return ::CreateSemaphoreA(attributes, initialCount, maximumCount, name);
}
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    return ::ReleaseSemaphore(semaphore, releaseCount, previousCount);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    // A zero timeout only polls the object and cannot block, so the clock is left out of it.
    if (milliseconds == 0) {
        return ::WaitForSingleObject(object, 0);
    }
    // The clock receives the timeout unchanged, INFINITE included, and its result is returned as
    // it is.
    return CurrentClock().Wait(object, milliseconds);
}

BOOL CloseHandle(HANDLE object) {
    return ::CloseHandle(object);
}

DWORD OpenHandleCount() {
    DWORD count = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? count : 0;
}

DWORD NativeWait(HANDLE object, DWORD milliseconds) {
    return ::WaitForSingleObject(object, milliseconds);
}

void NativeSleep(DWORD milliseconds) {
    ::Sleep(milliseconds);
}

} // namespace Platform
