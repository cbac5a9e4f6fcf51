// The process-wide table of device entries and its lookups.
#include "IoctlTestSupport.h"

#include "platform/ProcessState.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

using namespace IoctlTest;

// The entry's fields in their order: tag, kind, device, event, path.
static_assert(std::is_standard_layout_v<DeviceLocatorEntry>);
// The fields follow each other without padding: 4 bytes of tag, 4 of kind, then two 8-byte
// handles, which puts the path at offset 24. Adding, reordering or resizing a field stops the
// build here.
static_assert(offsetof(DeviceLocatorEntry, tag) == 0 && sizeof(DeviceLocatorEntry::tag) == 4);
static_assert(offsetof(DeviceLocatorEntry, kind) == 4 && sizeof(DeviceLocatorEntry::kind) == 4);
static_assert(offsetof(DeviceLocatorEntry, device) == 8 && sizeof(DeviceLocatorEntry::device) == 8);
static_assert(offsetof(DeviceLocatorEntry, event) == 16 && sizeof(DeviceLocatorEntry::event) == 8);
// 25 bytes hold 24 characters and the terminating zero, which is why longer paths are cut.
static_assert(offsetof(DeviceLocatorEntry, path) == 24 && sizeof(DeviceLocatorEntry::path) == 25);
// The entry count is a signed 32-bit number.
static_assert(std::is_same_v<decltype(DeviceLocator::EntryCount()), std::int32_t>);

TEST(DeviceTableTest, EntriesAreAppendedWithTheirFields) {
    // The table is shared by the whole process, so this holds only if no entry is left over from
    // an earlier test.
    EXPECT_EQ(DeviceLocator::EntryCount(), 0);
    EXPECT_EQ(DeviceLocator::GetEntry(0), nullptr);
    HANDLE event = Platform::CreateEventA(nullptr, FALSE, TRUE, nullptr);
    const char* path = "\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0";
    DeviceLocatorEntry* entry =
        DeviceLocator::AppendEntry(DEVICE_KIND_NVME_RAID, reinterpret_cast<HANDLE>(0x5008), event, path);
    ASSERT_NE(entry, nullptr);
    // The tag fills its four bytes and has no terminator, so it is compared as memory and not as a
    // string.
    EXPECT_EQ(std::memcmp(entry->tag, "DniF", 4), 0);
    EXPECT_EQ(entry->kind, 1024u);
    EXPECT_EQ(entry->device, reinterpret_cast<HANDLE>(0x5008));
    EXPECT_EQ(entry->event, event);
    // The path passed in has 38 characters. The entry keeps the first 24, ending in
    // "GlobalRoot\De", and still terminates them.
    EXPECT_STREQ(entry->path, std::string(path, 24).c_str());
    EXPECT_EQ(DeviceLocator::EntryCount(), 1);
    EXPECT_EQ(DeviceLocator::GetEntry(0), entry);
    // Index 1 equals the count and is the first one out of range; it and a negative index both
    // give null.
    EXPECT_EQ(DeviceLocator::GetEntry(1), nullptr);
    EXPECT_EQ(DeviceLocator::GetEntry(-1), nullptr);
}

TEST(DeviceTableTest, LookupsKnowOnlyEntryAddresses) {
    DeviceLocatorEntry* sata =
        DeviceLocator::AppendEntry(DEVICE_KIND_SATA_RAID, reinterpret_cast<HANDLE>(0x10), nullptr, "a");
    DeviceLocatorEntry* hox =
        DeviceLocator::AppendEntry(DEVICE_KIND_HOX, reinterpret_cast<HANDLE>(0x20), nullptr, "b");
    EXPECT_TRUE(DeviceLocator::IsValidEntry(sata));
    EXPECT_EQ(DeviceLocator::GetEntryType(hox), 512u);
    EXPECT_EQ(DeviceLocator::GetEntryType(sata), 1u);
    const void* notEntries[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<char*>(sata) + 4, hox + 1,
                                reinterpret_cast<HANDLE>(0x10)};
    for (const void* value : notEntries) {
        EXPECT_FALSE(DeviceLocator::IsValidEntry(value));
        EXPECT_EQ(DeviceLocator::GetEntryType(value), 0u);
    }
    EXPECT_EQ(DeviceLocator::FindEntryByDevice(reinterpret_cast<HANDLE>(0x20)), hox);
    EXPECT_EQ(DeviceLocator::FindEntryByDevice(reinterpret_cast<HANDLE>(0x30)), nullptr);
    EXPECT_EQ(DeviceLocator::NextEntryOfType(DEVICE_KIND_HOX, -1), 1);
    EXPECT_EQ(DeviceLocator::NextEntryOfType(DEVICE_KIND_SATA_RAID | DEVICE_KIND_HOX, 0), 1);
    EXPECT_EQ(DeviceLocator::NextEntryOfType(DEVICE_KIND_SATA_RAID, 0), -1);
    EXPECT_EQ(DeviceLocator::NextEntryOfType(DEVICE_KIND_NVME_RAID, -1), -1);
}

TEST(DeviceTableTest, TableHoldsFiftyOneEntries) {
    for (int index = 0; index < DeviceLocator::MAX_ENTRIES; ++index) {
        ASSERT_NE(DeviceLocator::AppendEntry(DEVICE_KIND_SATA_RAID, nullptr, nullptr, "x"), nullptr);
    }
    // The append beyond the last slot returns null and leaves the count at 51. The identical paths
    // and null handles before it were all accepted, so entries need not be unique.
    EXPECT_EQ(DeviceLocator::AppendEntry(DEVICE_KIND_SATA_RAID, nullptr, nullptr, "x"), nullptr);
    EXPECT_EQ(DeviceLocator::EntryCount(), 51);
}

TEST(DeviceTableTest, ResetEmptiesTheTableAndClosesTheEvents) {
    // The event is named so that the test can tell whether it was closed: a named event lives as
    // long as a handle to it is open.
    HANDLE event = Platform::CreateEventA(nullptr, FALSE, TRUE, "Reset_RO");
    // The entry takes over the event, so the test does not close this handle itself.
    DeviceLocator::AppendEntry(DEVICE_KIND_SATA_RAID, nullptr, event, "x");
    Platform::ResetProcessState();
    EXPECT_EQ(DeviceLocator::EntryCount(), 0);
    // The name is free again: a new event of that name is a new object.
    HANDLE again = Platform::CreateEventA(nullptr, FALSE, FALSE, "Reset_RO");
    EXPECT_NE(Platform::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // This second event was never put into the table, so the test has to close it.
    Platform::CloseHandle(again);
}

} // namespace
