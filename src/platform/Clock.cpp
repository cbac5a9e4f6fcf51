#include "Clock.h"

#include <atomic>

namespace Platform {
namespace {

class RealClock : public Clock {
public:
    void Sleep(DWORD milliseconds) override;
    DWORD Wait(HANDLE object, DWORD milliseconds) override { return NativeWait(object, milliseconds); }
};

std::atomic<Clock*> currentClock{nullptr};

} // namespace

void RealClock::Sleep(DWORD milliseconds) {
    NativeSleep(milliseconds);
}

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

Clock& CurrentClock() {
    Clock* clock = currentClock.load();
    return clock != nullptr ? *clock : SystemClock();
}

Clock* InstallClock(Clock* clock) {
    Clock* previous = currentClock.exchange(clock);
    // Never null, so the result can be passed back to InstallClock to restore the earlier clock.
    return previous != nullptr ? previous : &SystemClock();
}

void Sleep(DWORD milliseconds) {
    CurrentClock().Sleep(milliseconds);
}

} // namespace Platform
