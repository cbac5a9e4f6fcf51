// Handles kept on an object: registered once, kept until the registry is
// cleared, one slot per name, and the same handle to threads that miss together.
#include "model/HandleMemo.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(HandleMemoTest, RegistersOnceAndKeepsTheHandleUntilAClear) {
    HandleMemo<2> memo;
    int registrations = 0;
    auto registerPort = [&] {
        ++registrations;
        return HandleManager::Instance()->GetHandle(HANDLE_KIND_PORT, "Disk.7");
    };
    HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "first");
    EXPECT_EQ(memo.Get(0, registerPort), 2u);
    EXPECT_EQ(memo.Get(0, registerPort), 2u);
    EXPECT_EQ(registrations, 1);

    // Another slot is another name.
    EXPECT_EQ(memo.Get(1, [] { return HandleManager::Instance()->GetHandle(HANDLE_KIND_PHY, "Disk-7"); }),
              3u);

    // After a clear the kept handle is stale: the name is registered again.
    HandleManager::Instance()->Clear();
    EXPECT_EQ(memo.Get(0, registerPort), 1u);
    EXPECT_EQ(registrations, 2);
    EXPECT_EQ(memo.Get(0, registerPort), 1u);
    EXPECT_EQ(registrations, 2);

    // Forgetting asks the registry again, which knows the key.
    memo.Forget();
    EXPECT_EQ(memo.Get(0, registerPort), 1u);
    EXPECT_EQ(registrations, 3);
}

TEST(HandleMemoTest, ThreadsThatMissTogetherKeepOneHandle) {
    HandleMemo<1> memo;
    std::vector<DWORD> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([t, &memo, &seen] {
            for (int i = 0; i < 100; ++i) {
                seen[t] = memo.Get(
                    0, [] { return HandleManager::Instance()->GetHandle(HANDLE_KIND_PHY, "Port-3"); });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (DWORD handle : seen) {
        EXPECT_EQ(handle, 1u);
    }
}

} // namespace
