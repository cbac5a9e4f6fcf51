#include "platform/Sync.h"
#include "platform/ProcessState.h"
#include "platform/ThreadState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Owns one handle and closes it at the end of the scope, also when an ASSERT leaves the test
// early. A null handle from a failed create is skipped. Do not copy it: both copies would close
// the same handle.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != nullptr) {
            Platform::CloseHandle(handle);
        }
    }
};

// The two threads take turns: the other one sets 77, this one sets 1234, then the other one reads.
// With a shared last error it would read 1234 instead of 77.
TEST(LastError, IsKeptPerThread) {
    // Spin on atomics only: any system call between the steps may change the last error.
    std::atomic<int> step{0};
    DWORD seenByOtherThread = 0;
    std::thread other([&] {
        Platform::SetLastError(77);
        step = 1;
        while (step != 2) {
        }
        seenByOtherThread = Platform::GetLastError();
    });
    while (step != 1) {
    }
    Platform::SetLastError(1234);
    // Read before join, which may itself make system calls that change the last error.
    DWORD seenByThisThread = Platform::GetLastError();
    step = 2;
    other.join();
    EXPECT_EQ(seenByOtherThread, 77u);
    EXPECT_EQ(seenByThisThread, 1234u);
}

TEST(ThreadId, IsNonZeroAndDiffersBetweenThreads) {
    DWORD mine = Platform::GetCurrentThreadId();
    DWORD theirs = 0;
    std::thread other([&] { theirs = Platform::GetCurrentThreadId(); });
    // The join also makes it valid to read the plain variable that the other thread wrote.
    other.join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(theirs, 0u);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, Platform::GetCurrentThreadId());
}

// The section is entered twice, so it takes two leaves to free it. The probes by other threads see
// two holds, then one, then none, and only the last one gets in.
TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION section;
    Platform::InitializeCriticalSection(&section);
    Platform::EnterCriticalSection(&section);
    Platform::EnterCriticalSection(&section);
    BOOL otherEntered = TRUE;
    // The attempt must come from another thread, as the owner would simply enter once more.
    std::thread([&] { otherEntered = Platform::TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherEntered);
    Platform::LeaveCriticalSection(&section);
    std::thread([&] { otherEntered = Platform::TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherEntered) << "still held once";
    Platform::LeaveCriticalSection(&section);
    std::thread([&] {
        otherEntered = Platform::TryEnterCriticalSection(&section);
        if (otherEntered) {
            // A thread that got in has to leave again, so that nobody holds the section when it is
            // deleted.
            Platform::LeaveCriticalSection(&section);
        }
    }).join();
    EXPECT_TRUE(otherEntered);
    Platform::DeleteCriticalSection(&section);
}

// Created unsignalled with automatic reset: the first poll times out, SetEvent lets exactly one
// wait through, and that wait clears the signal again, so the last poll times out.
TEST(Event, AutoResetReleasesOneWait) {
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    ASSERT_NE(event.handle, nullptr);
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(Platform::SetEvent(event.handle));
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
    // Manual reset and signalled from the start, so both waits succeed without a SetEvent and
    // neither uses up the signal.
    HandleCloser event{Platform::CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(Platform::ResetEvent(event.handle));
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST(Event, InfiniteWaitReturnsWhenAnotherThreadSignals) {
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HandleCloser started{Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    // Starts as a failure, so the final check passes only if the waiter stored its own result.
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] {
        Platform::SetEvent(started.handle);
        result = Platform::WaitForSingleObject(event.handle, INFINITE);
    });
    // Shows only that the waiter is running, not that it waits already. Either order works,
    // because the event keeps its signal until a wait takes it.
    ASSERT_EQ(Platform::WaitForSingleObject(started.handle, INFINITE), WAIT_OBJECT_0);
    Platform::SetEvent(event.handle);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

// Nothing signals the event, so the virtual clock notes the timeout and moves on by it: 0 + 30000
// = 30000, with no real half minute spent. The check on Now relies on the clock starting this test
// at 0.
TEST(TimedWait, TimesOutThroughTheClockWithoutWaiting) {
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 30000), WAIT_TIMEOUT);
    EXPECT_EQ(TestSupport::Clock().TimedOutWaits(), std::vector<DWORD>{30000});
    EXPECT_EQ(TestSupport::Clock().Now(), 30000u);
}

TEST(TimedWait, SignalledObjectReturnsAtOnceWithoutAdvancingTheClock) {
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, TRUE, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(TestSupport::Clock().Now(), 0u);
}

TEST(TimedWait, SystemClockWaitsOnTheObjectItself) {
    // Null takes the virtual clock out, so timeouts are real from here on. The event is created
    // signalled to keep the 30 second wait from lasting.
    Platform::InstallClock(nullptr);
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, TRUE, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT) << "the wait reset the event";
    EXPECT_TRUE(TestSupport::Clock().TimedOutWaits().empty()) << "the virtual clock saw no wait";
}

TEST(Sleep, GoesThroughTheClock) {
    Platform::Sleep(100);
    Platform::Sleep(200);
    // Each sleep is recorded on its own and in order, not as a sum of 300.
    EXPECT_EQ(TestSupport::Clock().Sleeps(), (std::vector<DWORD>{100, 200}));
}

// Creating the mutex as its owner counts as one hold and the wait adds a second. Two releases
// therefore succeed and the third fails with ERROR_NOT_OWNER.
TEST(Mutex, IsRecursiveForItsOwner) {
    HandleCloser mutex{Platform::CreateMutexA(nullptr, TRUE, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(mutex.handle, 0), WAIT_OBJECT_0);
    DWORD otherResult = 0;
    // Polled from another thread, since a wait by the owner would succeed and add a hold.
    std::thread([&] { otherResult = Platform::WaitForSingleObject(mutex.handle, 0); }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    EXPECT_TRUE(Platform::ReleaseMutex(mutex.handle));
    EXPECT_TRUE(Platform::ReleaseMutex(mutex.handle));
    EXPECT_FALSE(Platform::ReleaseMutex(mutex.handle));
    EXPECT_EQ(Platform::GetLastError(), ERROR_NOT_OWNER);
}

TEST(Mutex, ReleaseByAnotherThreadFails) {
    HandleCloser mutex{Platform::CreateMutexA(nullptr, TRUE, nullptr)};
    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
        released = Platform::ReleaseMutex(mutex.handle);
        // Has to be read inside the thread, because the last error is kept per thread.
        error = Platform::GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, ERROR_NOT_OWNER);
    // The refused release changed nothing: the creating thread still owns the mutex and can
    // release it.
    EXPECT_TRUE(Platform::ReleaseMutex(mutex.handle));
}

TEST(Mutex, EndingTheOwnerThreadAbandonsIt) {
    HandleCloser mutex{Platform::CreateMutexA(nullptr, FALSE, nullptr)};
    DWORD ownerResult = 0;
    // The thread takes the mutex and ends without releasing it, which is what abandons it.
    std::thread([&] { ownerResult = Platform::WaitForSingleObject(mutex.handle, 0); }).join();
    ASSERT_EQ(ownerResult, WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(mutex.handle, 0), WAIT_ABANDONED);
    // The abandoned wait took ownership.
    EXPECT_TRUE(Platform::ReleaseMutex(mutex.handle));
    // Abandonment is reported to one wait only; after a regular release the next wait is an
    // ordinary success.
    EXPECT_EQ(Platform::WaitForSingleObject(mutex.handle, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(Platform::ReleaseMutex(mutex.handle));
}

// The owner takes the mutex, reports it through one event and stays alive until the other is set.
// This thread then waits on the mutex, the hook lets the owner end, and the wait that is already
// under way must return WAIT_ABANDONED.
TEST(Mutex, AWaitingThreadGetsItAbandonedWhenTheOwnerEnds) {
    HandleCloser mutex{Platform::CreateMutexA(nullptr, FALSE, nullptr)};
    HandleCloser owned{Platform::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HandleCloser end{Platform::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::thread owner([&] {
        Platform::WaitForSingleObject(mutex.handle, INFINITE);
        Platform::SetEvent(owned.handle);
        Platform::WaitForSingleObject(end.handle, INFINITE);
    });
    // The mutex must be taken by now, or this thread could get it first and nothing would be
    // abandoned.
    ASSERT_EQ(Platform::WaitForSingleObject(owned.handle, INFINITE), WAIT_OBJECT_0);
    // The owner ends once this thread has found the mutex taken.
    TestSupport::Clock().SetWaitHook([&](HANDLE object, DWORD) {
        // The hook is told which object is waited for; only the wait on the mutex may end the
        // owner.
        if (object == mutex.handle) {
            Platform::SetEvent(end.handle);
        }
    });
    EXPECT_EQ(Platform::WaitForSingleObject(mutex.handle, INFINITE), WAIT_ABANDONED);
    TestSupport::Clock().SetWaitHook(nullptr);
    owner.join();
    EXPECT_TRUE(Platform::ReleaseMutex(mutex.handle)) << "the abandoned wait took ownership";
}

TEST(Mutex, InitialOwnerOfAnExistingNameTakesNoOwnership) {
    HandleCloser first{Platform::CreateMutexA(nullptr, FALSE, "AxoTestOpenedMutex")};
    // The request for initial ownership counts only when the call creates the object. Here the
    // name exists, so the handle is valid but the thread holds nothing, and the release below
    // fails.
    HandleCloser second{Platform::CreateMutexA(nullptr, TRUE, "AxoTestOpenedMutex")};
    ASSERT_NE(second.handle, nullptr);
    EXPECT_EQ(Platform::GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(Platform::ReleaseMutex(second.handle));
    EXPECT_EQ(Platform::GetLastError(), ERROR_NOT_OWNER);
}

TEST(Semaphore, InfiniteWaitReturnsWhenAnotherThreadReleases) {
    HandleCloser semaphore{Platform::CreateSemaphoreA(nullptr, 0, 1, nullptr)};
    std::thread releaser;
    TestSupport::Clock().SetWaitHook([&](HANDLE object, DWORD) {
        // The releaser is started once, however often the hook runs: assigning to a std::thread
        // that is still joinable would terminate the program.
        if (object == semaphore.handle && !releaser.joinable()) {
            releaser = std::thread([&] { Platform::ReleaseSemaphore(semaphore.handle, 1, nullptr); });
        }
    });
    EXPECT_EQ(Platform::WaitForSingleObject(semaphore.handle, INFINITE), WAIT_OBJECT_0);
    TestSupport::Clock().SetWaitHook(nullptr);
    releaser.join();
    // The count went from 0 to 1 by the release and back to 0 by the wait, so nothing is left to
    // take.
    EXPECT_EQ(Platform::WaitForSingleObject(semaphore.handle, 0), WAIT_TIMEOUT);
}

TEST(Semaphore, RefusesCountsOutsideItsRange) {
    struct Case {
        LONG initial;
        LONG maximum;
    };
    // The maximum must be above 0 and the initial count between 0 and the maximum. The cases break
    // this in turn: 2 is above 1, -1 is below 0, and the maximum is 0, then negative.
    const Case cases[] = {{2, 1}, {-1, 1}, {0, 0}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << ", maximum " << c.maximum);
        Platform::SetLastError(0);
        EXPECT_EQ(Platform::CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr);
        EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// The count starts at 1 of 2. One wait brings it to 0 and the next times out; releasing 2 fills it
// and reports the previous 0. One more would make 3, so that release is refused.
TEST(Semaphore, CountsDownAndRefusesReleasePastMaximum) {
    HandleCloser semaphore{Platform::CreateSemaphoreA(nullptr, 1, 2, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(semaphore.handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(semaphore.handle, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(Platform::ReleaseSemaphore(semaphore.handle, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(Platform::ReleaseSemaphore(semaphore.handle, 1, nullptr));
    EXPECT_EQ(Platform::GetLastError(), ERROR_TOO_MANY_POSTS);
}

TEST(NamedObjects, SameNameOpensTheExistingObject) {
    HandleCloser first{Platform::CreateEventA(nullptr, FALSE, FALSE, "AxoTestNamedEvent")};
    ASSERT_NE(first.handle, nullptr);
    // A newly created object sets the last error to ERROR_SUCCESS, which is how a caller tells
    // creating from opening; the handle is valid in both cases.
    EXPECT_EQ(Platform::GetLastError(), ERROR_SUCCESS);
    HandleCloser second{Platform::CreateEventA(nullptr, FALSE, FALSE, "AxoTestNamedEvent")};
    ASSERT_NE(second.handle, nullptr);
    EXPECT_EQ(Platform::GetLastError(), ERROR_ALREADY_EXISTS);
    // Signalled through one handle and seen through the other, so both stand for one object.
    Platform::SetEvent(first.handle);
    EXPECT_EQ(Platform::WaitForSingleObject(second.handle, 0), WAIT_OBJECT_0);
}

TEST(NamedObjects, WideAndNarrowNamesShareTheNamespace) {
    HandleCloser narrow{Platform::CreateMutexA(nullptr, FALSE, "Global\\AxoTestMutex_dev_1")};
    HandleCloser wide{Platform::CreateMutexW(nullptr, FALSE, AXO_W("Global\\AxoTestMutex_dev_1"))};
    ASSERT_NE(wide.handle, nullptr);
    EXPECT_EQ(Platform::GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(Platform::WaitForSingleObject(narrow.handle, 0), WAIT_OBJECT_0);
    DWORD otherResult = 0;
    // The thread that holds the mutex through the narrow handle would pass a wait on the wide one,
    // so another thread has to show that it is taken.
    std::thread([&] { otherResult = Platform::WaitForSingleObject(wide.handle, 0); }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    // Ownership belongs to the thread and the object, not to a handle, so either handle can
    // release it.
    EXPECT_TRUE(Platform::ReleaseMutex(wide.handle));
}

// Events, mutexes and semaphores share one set of names. Asking for a name with a different kind
// gives null and ERROR_INVALID_HANDLE, not a second object.
TEST(NamedObjects, NameHeldByAnotherKindFails) {
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, FALSE, "AxoTestTakenName")};
    HANDLE mutex = Platform::CreateMutexA(nullptr, FALSE, "AxoTestTakenName");
    EXPECT_EQ(mutex, nullptr);
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE semaphore = Platform::CreateSemaphoreA(nullptr, 0, 1, "AxoTestTakenName");
    EXPECT_EQ(semaphore, nullptr);
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(NamedObjects, SemaphoreOfAnExistingNameKeepsItsCount) {
    HandleCloser first{Platform::CreateSemaphoreA(nullptr, 1, 1, "ORFA_AxoTestSemaphore")};
    EXPECT_EQ(Platform::GetLastError(), ERROR_SUCCESS);
    // The initial 0 and maximum 5 are ignored because the semaphore exists. With a count of 0 the
    // first wait below would time out; it takes the original 1 instead, and the wait through the
    // first handle then finds none left.
    HandleCloser second{Platform::CreateSemaphoreA(nullptr, 0, 5, "ORFA_AxoTestSemaphore")};
    ASSERT_NE(second.handle, nullptr);
    EXPECT_EQ(Platform::GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Platform::WaitForSingleObject(second.handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(first.handle, 0), WAIT_TIMEOUT);
}

#if !defined(_WIN32)
// The system's namespace outlives a process state reset; this one starts empty again.
TEST(NamedObjects, ResetFreesEveryNameAndKeepsOpenHandlesUsable) {
    HandleCloser before{Platform::CreateEventA(nullptr, TRUE, FALSE, "AxoTestKeptAcrossReset")};
    Platform::ResetProcessState();
    // The reset puts the system clock back, so the virtual clock has to be installed again for the
    // rest of the test.
    Platform::InstallClock(&TestSupport::Clock());
    HandleCloser after{Platform::CreateEventA(nullptr, TRUE, FALSE, "AxoTestKeptAcrossReset")};
    EXPECT_EQ(Platform::GetLastError(), ERROR_SUCCESS) << "a new object";
    EXPECT_TRUE(Platform::SetEvent(before.handle));
    EXPECT_EQ(Platform::WaitForSingleObject(before.handle, 0), WAIT_OBJECT_0);
    // The old object was signalled and the new one was not, so the two are separate although they
    // were given the same name.
    EXPECT_EQ(Platform::WaitForSingleObject(after.handle, 0), WAIT_TIMEOUT);
    Platform::CloseHandle(before.handle);
    // Already closed by hand above; null keeps the HandleCloser from closing it a second time.
    before.handle = nullptr;
    HandleCloser again{Platform::CreateEventA(nullptr, TRUE, FALSE, "AxoTestKeptAcrossReset")};
    EXPECT_EQ(Platform::GetLastError(), ERROR_ALREADY_EXISTS) << "closing the old object kept the new name";
}
#endif

TEST(InvalidHandles, FailWithInvalidHandle) {
    HandleCloser mutex{Platform::CreateMutexA(nullptr, FALSE, nullptr)};
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE bogus = reinterpret_cast<HANDLE>(0x1230);
    struct Case {
        const char* name;
        // All calls in the table share this signature. The wait and the semaphore release take
        // more arguments and are checked after the loop.
        BOOL (*call)(HANDLE);
        HANDLE handle;
    };
    const Case cases[] = {
        {"SetEvent on a mutex", &Platform::SetEvent, mutex.handle},
        {"ResetEvent on a mutex", &Platform::ResetEvent, mutex.handle},
        {"ReleaseMutex on an event", &Platform::ReleaseMutex, event.handle},
        {"SetEvent on no object", &Platform::SetEvent, bogus},
        {"ReleaseMutex on no object", &Platform::ReleaseMutex, bogus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed on each pass, as the previous case leaves the very code that is expected next.
        Platform::SetLastError(0);
        EXPECT_FALSE(c.call(c.handle));
        EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
    }
    Platform::SetLastError(0);
    EXPECT_EQ(Platform::WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(Platform::ReleaseSemaphore(event.handle, 1, nullptr));
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(NamedObjects, NameIsFreedWhenTheLastHandleCloses) {
    // Created signalled, unlike the second one. If the name had outlived its last handle, the
    // second create would open this object and its wait would succeed.
    HANDLE first = Platform::CreateEventA(nullptr, FALSE, TRUE, "AxoTestShortLived");
    Platform::CloseHandle(first);
    HandleCloser second{Platform::CreateEventA(nullptr, FALSE, FALSE, "AxoTestShortLived")};
    EXPECT_EQ(Platform::GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(Platform::WaitForSingleObject(second.handle, 0), WAIT_TIMEOUT);
}

TEST(CloseHandle, RefusesAnInvalidHandle) {
    // Held as a plain handle, since the result of closing it is what is tested.
    HANDLE event = Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(Platform::CloseHandle(event));
    EXPECT_FALSE(Platform::CloseHandle(reinterpret_cast<HANDLE>(0x1230)));
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
}

// Nobody can signal this event, so an infinite wait on the system clock would hang. The virtual
// clock calls the watchdog handler instead, and the wait returns WAIT_TIMEOUT, which an infinite
// wait does not normally give.
TEST(VirtualClockWatchdog, ReportsAnInfiniteWaitThatIsNeverSatisfied) {
    Sim::ScopedVirtualClock clock(0);
    bool fired = false;
    clock->SetWatchdogHandler([&] { fired = true; });
    HandleCloser event{Platform::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(Platform::WaitForSingleObject(event.handle, INFINITE), WAIT_TIMEOUT);
    EXPECT_TRUE(fired);
}

TEST(MutexOwner, NamesTheOwningThreadWhereThePlatformCanTell) {
    HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    std::optional<DWORD> free = Platform::MutexOwner(mutex);
    if (!free) {
        GTEST_SKIP() << "this platform has no owner query";
    }
    EXPECT_EQ(*free, 0u);
    ASSERT_EQ(Platform::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::MutexOwner(mutex), Platform::GetCurrentThreadId());
    std::optional<DWORD> seen;
    std::thread([&] { seen = Platform::MutexOwner(mutex); }).join();
    EXPECT_EQ(seen, Platform::GetCurrentThreadId());
    EXPECT_TRUE(Platform::ReleaseMutex(mutex));
    EXPECT_EQ(Platform::MutexOwner(mutex), 0u);
    Platform::CloseHandle(mutex);
    EXPECT_EQ(Platform::MutexOwner(nullptr), std::nullopt);
}

} // namespace
