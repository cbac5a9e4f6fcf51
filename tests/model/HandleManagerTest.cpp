// The handle registry: one counter for every kind, keys of prefix and name,
// numbering from 1 again after a clear, and lookups that never race a clear.
#include "model/HandleManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(HandleManagerTest, KeysGetHandlesFromOneCounter) {
    HandleManager& registry = *HandleManager::Instance();
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_CONTROLLER, "NVMe-5"), 1u);
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_DISK, "SERIAL1"), 2u);
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_CONTROLLER, "NVMe-5"), 1u);
    // The same name under another kind is another key.
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_PORT, "SERIAL1"), 3u);
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_DISK, "SERIAL1"), 2u);
}

TEST(HandleManagerTest, PrefixesOfTheKinds) {
    const struct {
        DWORD kind;
        const char* prefix;
    } kinds[] = {{1, "Disk"},   {2, "Controller"}, {3, "Port"},  {4, "Phy"},  {5, "Array"},
                 {6, "Volume"}, {7, "Other"},      {0, "Other"}, {8, "Other"}};
    for (const auto& kind : kinds) {
        EXPECT_STREQ(HandleManager::PrefixOf(kind.kind), kind.prefix) << kind.kind;
    }
    // The key is the prefix and the name, without separator: kinds 0, 7 and 8 share their keys.
    HandleManager& registry = *HandleManager::Instance();
    DWORD info = registry.GetHandle(HANDLE_KIND_OTHER, "RaidInfo3");
    EXPECT_EQ(registry.GetHandle(0, "RaidInfo3"), info);
    EXPECT_EQ(registry.GetHandle(8, "RaidInfo3"), info);
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_OTHER, "Raid"), info + 1);
    // "Port" + "1x" and "Por" + "t1x" cannot meet: only the kinds' prefixes are used.
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_PORT, "Disk.7"), info + 2);
    EXPECT_EQ(registry.GetHandle(HANDLE_KIND_PHY, "Disk-7"), info + 3);
}

TEST(HandleManagerTest, ClearRestartsNumbering) {
    HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "A");
    HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "B");
    HandleManager::Instance()->Clear();
    // A key registered before the clear is new, and numbering starts at 1.
    EXPECT_EQ(HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "B"), 1u);
    EXPECT_EQ(HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "A"), 2u);
    // A registry held across a clear goes on working.
    HandleManager* registry = HandleManager::Instance();
    registry->Clear();
    EXPECT_EQ(registry->GetHandle(HANDLE_KIND_ARRAY, "Array_0001_0000"), 1u);
}

TEST(HandleManagerTest, ClearsDuringLookupsKeepEveryHandleValid) {
    // Threads register while another clears: each lookup sees a whole map, so
    // handles stay in range and 0 is never handed out.
    constexpr int KEYS = 200;
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t, &bad] {
            for (int i = 0; i < KEYS; ++i) {
                DWORD handle = HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK,
                                                                    std::to_string(t * KEYS + i).c_str());
                if (handle == 0 || handle > 3 * KEYS) {
                    bad = true;
                }
            }
        });
    }
    threads.emplace_back([] {
        for (int i = 0; i < 50; ++i) {
            HandleManager::Instance()->Clear();
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(bad);
}

} // namespace
