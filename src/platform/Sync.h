// Synchronisation objects with Win32 semantics: critical sections, events,
// mutexes and semaphores, named objects in one process-local namespace.
#pragma once

#include "Win32Types.h"

#include <optional>

namespace Platform {

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCSTR name);
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES* attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// The thread that owns the mutex (0 for none), where the platform can tell
// without waiting on it; none where it cannot (the Windows build).
std::optional<DWORD> MutexOwner(HANDLE mutex);

// A zero time-out polls; any other goes through the current clock.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Closes a synchronisation object handle.
BOOL CloseHandle(HANDLE object);

// Handles the process holds open (every handle on Windows, the synchronisation
// objects' elsewhere); for leak checks.
DWORD OpenHandleCount();

} // namespace Platform
