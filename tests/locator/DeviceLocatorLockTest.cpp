#include "LocatorTestMachine.h"

#include "platform/Sync.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace DeviceLocator;

TEST_F(LocatorTest, LockTakesTheEntrysEventAndUnlockGivesItBack) {
    addSata("\\Device\\RaidPort0");
    ASSERT_EQ(Enumerate(), 1);
    DeviceLocatorEntry* entry = GetEntry(0);
    EXPECT_EQ(Lock(entry), entry->device);
    EXPECT_EQ(Platform::WaitForSingleObject(entry->event, 0), WAIT_TIMEOUT);
    Unlock(entry->device);
    EXPECT_EQ(Platform::WaitForSingleObject(entry->event, 0), WAIT_OBJECT_0);
    // Taken by the poll above; an entry address unlocks as well.
    Unlock(entry);
    EXPECT_EQ(Platform::WaitForSingleObject(entry->event, 0), WAIT_OBJECT_0);
    Unlock(entry);
}

TEST_F(LocatorTest, LockOfAValueThatIsNotAnEntryReturnsNullWithoutWaiting) {
    addSata("\\Device\\RaidPort0");
    ASSERT_EQ(Enumerate(), 1);
    DeviceLocatorEntry* entry = GetEntry(0);
    // Held, so a lock of the entry would wait; none of these may.
    ASSERT_EQ(Lock(entry), entry->device);
    int local = 0;
    const void* values[] = {nullptr, INVALID_HANDLE_VALUE, &local, entry->device,
                            reinterpret_cast<const char*>(entry) + 4};
    for (const void* value : values) {
        EXPECT_EQ(Lock(value), nullptr);
    }
    // An entry of a kind the locator does not give out is refused as well.
    DeviceLocatorEntry* other = AppendEntry(7, reinterpret_cast<HANDLE>(0x77), nullptr, "\\\\?\\other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Lock(other), nullptr);
    EXPECT_TRUE(TestSupport::Clock().TimedOutWaits().empty());
    Unlock(entry);
}

TEST_F(LocatorTest, UnlockOfUnknownValuesDoesNothing) {
    addSata("\\Device\\RaidPort0");
    ASSERT_EQ(Enumerate(), 1);
    DeviceLocatorEntry* entry = GetEntry(0);
    ASSERT_EQ(Lock(entry), entry->device);
    int local = 0;
    for (const void* value :
         {static_cast<const void*>(nullptr), static_cast<const void*>(INVALID_HANDLE_VALUE),
          static_cast<const void*>(&local)}) {
        Unlock(value);
    }
    EXPECT_EQ(Platform::WaitForSingleObject(entry->event, 0), WAIT_TIMEOUT);
    Unlock(entry);
}

} // namespace
