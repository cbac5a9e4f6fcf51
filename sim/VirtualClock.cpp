#include "VirtualClock.h"

#include "platform/Sync.h"

#include <cstdio>
#include <cstdlib>

namespace Sim {

VirtualClock::VirtualClock(std::uint32_t watchdogMilliseconds)
    : watchdogMilliseconds_(watchdogMilliseconds) {}

// The hook runs unlocked because the mutex is not recursive: a hook that calls Now or SetSleepHook
// would otherwise deadlock. It still sees the time before this sleep.
void VirtualClock::Sleep(DWORD milliseconds) {
    std::function<void(DWORD)> hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        hook = sleepHook_;
    }
    if (hook) {
        hook(milliseconds);
    }
    std::lock_guard<std::mutex> guard(lock_);
    sleeps_.push_back(milliseconds);
    now_ += milliseconds;
}

DWORD VirtualClock::Wait(HANDLE object, DWORD milliseconds) {
    // A zero timeout only tests the object. Any result but a timeout, failures included, goes
    // straight back with no hook, record or time added.
    DWORD result = Platform::NativeWait(object, 0);
    if (result != WAIT_TIMEOUT) {
        return result;
    }
    bool blocking;
    std::function<void(HANDLE, DWORD)> hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        blocking = blockingWaits_;
        hook = waitHook_;
    }
    if (hook) {
        hook(object, milliseconds);
    }
    // Without blocking waits, a 500 ms wait skips this branch, records 500 and adds 500 to the
    // time. With them the real limit is the watchdog's, not 500 ms; if a handler returns after it
    // expires, the same 500 is recorded. An infinite wait is not recorded.
    if (milliseconds == INFINITE || blocking) {
        result = watchedWait(object);
        if (result != WAIT_TIMEOUT || milliseconds == INFINITE) {
            return result;
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    timedOutWaits_.push_back(milliseconds);
    now_ += milliseconds;
    return WAIT_TIMEOUT;
}

// The mutex is not held during the real wait, so other threads can use the clock while this one
// blocks.
DWORD VirtualClock::watchedWait(HANDLE object) {
    DWORD result = Platform::NativeWait(object, watchdogMilliseconds_);
    if (result != WAIT_TIMEOUT) {
        return result;
    }
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handler = watchdogHandler_;
    }
    if (handler) {
        // A handler that returns makes the wait end as timed out, even an infinite one.
        handler();
        return WAIT_TIMEOUT;
    }
    std::fprintf(stderr, "watchdog: a wait was not satisfied within %u ms; a signal was lost\n",
                 static_cast<unsigned>(watchdogMilliseconds_));
    std::fflush(stderr);
    std::abort();
}

std::uint64_t VirtualClock::Now() const {
    std::lock_guard<std::mutex> guard(lock_);
    return now_;
}

std::vector<DWORD> VirtualClock::Sleeps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sleeps_;
}

std::size_t VirtualClock::SleepCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sleeps_.size();
}

std::vector<DWORD> VirtualClock::TimedOutWaits() const {
    std::lock_guard<std::mutex> guard(lock_);
    return timedOutWaits_;
}

void VirtualClock::SetBlockingWaits(bool blocking) {
    std::lock_guard<std::mutex> guard(lock_);
    blockingWaits_ = blocking;
}

void VirtualClock::SetWatchdogHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(lock_);
    watchdogHandler_ = std::move(handler);
}

void VirtualClock::SetSleepHook(std::function<void(DWORD)> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    sleepHook_ = std::move(hook);
}

void VirtualClock::SetWaitHook(std::function<void(HANDLE, DWORD)> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    waitHook_ = std::move(hook);
}

// clock_ is declared before previous_, so it is fully built before it is installed.
ScopedVirtualClock::ScopedVirtualClock(std::uint32_t watchdogMilliseconds)
    : clock_(watchdogMilliseconds), previous_(Platform::InstallClock(&clock_)) {}

ScopedVirtualClock::~ScopedVirtualClock() {
    Platform::InstallClock(previous_);
}

} // namespace Sim
