// A clock for tests: sleeps and timed waits are recorded and return at once, so
// no test waits in real time and retry counts can be asserted exactly.
#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Sim {

class VirtualClock : public Platform::Clock {
public:
    // An INFINITE wait that is not satisfied within this real time is taken as a
    // lost signal: the watchdog handler runs (by default it aborts the process, so
    // the test fails instead of hanging).
    explicit VirtualClock(std::uint32_t watchdogMilliseconds = 20000);

    void Sleep(DWORD milliseconds) override;
    DWORD Wait(HANDLE object, DWORD milliseconds) override;

    // Virtual milliseconds elapsed through sleeps and timed-out waits.
    std::uint64_t Now() const;
    std::vector<DWORD> Sleeps() const;
    std::size_t SleepCount() const;
    std::vector<DWORD> TimedOutWaits() const;

    // A finite wait normally times out at once when the object is not signalled.
    // With blocking waits it waits for real, up to the watchdog, for another
    // thread to signal the object (for tests in which two threads meet).
    void SetBlockingWaits(bool blocking);
    void SetWatchdogHandler(std::function<void()> handler);

    // Runs before each recorded sleep; lets a test change the world between tries.
    void SetSleepHook(std::function<void(DWORD)> hook);
    // Runs when a wait finds its object not signalled, before it blocks or times
    // out; lets a test see that a thread has reached a wait.
    void SetWaitHook(std::function<void(HANDLE, DWORD)> hook);

private:
    DWORD watchedWait(HANDLE object);

    mutable std::mutex lock_;
    std::uint32_t watchdogMilliseconds_;
    std::uint64_t now_ = 0;
    std::vector<DWORD> sleeps_;
    std::vector<DWORD> timedOutWaits_;
    bool blockingWaits_ = false;
    std::function<void()> watchdogHandler_;
    std::function<void(DWORD)> sleepHook_;
    std::function<void(HANDLE, DWORD)> waitHook_;
};

// Installs a virtual clock for the life of the object.
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(std::uint32_t watchdogMilliseconds = 20000);
    ~ScopedVirtualClock();
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
    VirtualClock& operator*() { return clock_; }
    VirtualClock* operator->() { return &clock_; }

private:
    VirtualClock clock_;
    Platform::Clock* previous_;
};

} // namespace Sim
