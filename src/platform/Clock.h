// The replaceable clock: every sleep and every timed wait of the library goes
// through the current clock, so tests can run without waiting in real time.
#pragma once

#include "Win32Types.h"

namespace Platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void Sleep(DWORD milliseconds) = 0;
    // Waits for a synchronisation object; returns as WaitForSingleObject does.
    // Called only with a non-zero time-out.
    virtual DWORD Wait(HANDLE object, DWORD milliseconds) = 0;
};

// The real clock: sleeps and waits in real time.
Clock& SystemClock();

Clock& CurrentClock();
// Installs a clock (null restores the system clock); returns the previous one.
Clock* InstallClock(Clock* clock);

// Waits on the object for real, bypassing the current clock.
DWORD NativeWait(HANDLE object, DWORD milliseconds);
// Sleeps for real, bypassing the current clock.
void NativeSleep(DWORD milliseconds);

void Sleep(DWORD milliseconds);

} // namespace Platform
