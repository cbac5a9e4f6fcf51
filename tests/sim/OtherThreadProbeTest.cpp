#include "sim/OtherThreadProbe.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(OtherThreadProbe, AnotherThreadTakesOnlyAFreeMutexAndGivesItBack) {
    HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // Free: the probing thread takes it and releases it again.
    EXPECT_EQ(Sim::ProbeMutexFromOtherThread(mutex), WAIT_OBJECT_0);
    EXPECT_EQ(Sim::ProbeMutexFromOtherThread(mutex), WAIT_OBJECT_0);
    // Held by the caller, also twice over: the probe fails and leaves it held.
    ASSERT_EQ(Platform::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_EQ(Platform::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Sim::ProbeMutexFromOtherThread(mutex), WAIT_TIMEOUT);
    EXPECT_TRUE(Platform::ReleaseMutex(mutex));
    EXPECT_EQ(Sim::ProbeMutexFromOtherThread(mutex), WAIT_TIMEOUT);
    EXPECT_TRUE(Platform::ReleaseMutex(mutex));
    EXPECT_EQ(Sim::ProbeMutexFromOtherThread(mutex), WAIT_OBJECT_0);
    Platform::CloseHandle(mutex);
}

TEST(OtherThreadProbe, ChecksFromSeveralThreadsAreServedOneAfterTheOther) {
    HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    constexpr int THREADS = 4, CHECKS = 50;
    int taken[THREADS] = {};
    std::thread threads[THREADS];
    for (int t = 0; t < THREADS; ++t) {
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < CHECKS; ++i) {
                taken[t] += Sim::ProbeMutexFromOtherThread(mutex) == WAIT_OBJECT_0 ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(taken[t], CHECKS) << t;
    }
    Platform::CloseHandle(mutex);
}

} // namespace
