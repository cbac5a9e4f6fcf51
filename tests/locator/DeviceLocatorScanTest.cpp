#include "LocatorTestMachine.h"

#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <thread>

namespace {

using namespace DeviceLocator;

TEST_F(LocatorTest, WithoutASupportedDeviceEveryCallScansAgain) {
    // The tree has a device, but its identifier rules it out. The open count of 0 below shows that
    // this is decided without opening it.
    addSata("\\Device\\RaidPort0", 0x1234); // not in the supported table
    EXPECT_EQ(Enumerate(), 0);
    EXPECT_EQ(Enumerate(), 0);
    EXPECT_EQ(machine_.scans, 2);
    EXPECT_EQ(machine_.lastFlags & DIGCF_PRESENT, DIGCF_PRESENT);
    EXPECT_EQ(machine_.LiveDeviceInfoLists(), 0u);
    EXPECT_EQ(machine_.OpenCount(pathOf("\\Device\\RaidPort0")), 0u);

    // Once a device is found the table stands and no call scans again.
    addSata("\\Device\\RaidPort1");
    EXPECT_EQ(Enumerate(), 1);
    EXPECT_EQ(Enumerate(), 1);
    EXPECT_EQ(GetEntry(0)->kind, static_cast<DWORD>(DEVICE_KIND_SATA_RAID));
    // Two scans that found nothing and one that found the new device; the last Enumerate was
    // answered from the table.
    EXPECT_EQ(machine_.scans, 3);
    EXPECT_EQ(machine_.LiveDeviceInfoLists(), 0u);
}

TEST_F(LocatorTest, TheTableQueriesBuildTheTable) {
    addSata("\\Device\\RaidPort0");
    // No Enumerate comes first: the query itself has to start the scan.
    DeviceLocatorEntry* entry = GetEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(machine_.scans, 1);
    EXPECT_EQ(std::string(entry->tag, 4), "DniF");
    EXPECT_EQ(GetEntryType(entry), static_cast<DWORD>(DEVICE_KIND_SATA_RAID));
    EXPECT_TRUE(IsValidEntry(entry));
    // An address inside an entry is not an entry; only its start counts.
    EXPECT_FALSE(IsValidEntry(reinterpret_cast<const char*>(entry) + 1));
    EXPECT_EQ(GetEntry(1), nullptr);
    // The search begins after the given index, so -1 includes entry 0. The result is -1 when
    // nothing matches.
    EXPECT_EQ(NextEntryOfType(DEVICE_KIND_SATA_RAID, -1), 0);
    EXPECT_EQ(NextEntryOfType(DEVICE_KIND_NVME_RAID, -1), -1);
    EXPECT_EQ(machine_.scans, 1);
}

TEST_F(LocatorTest, SpanningDevicesFollowTheOthersWhateverTheTreeOrder) {
    Sim::Presets::BuildMixedServer(machine_);
    ASSERT_EQ(Enumerate(), 3);
    const DWORD kinds[] = {DEVICE_KIND_SATA_RAID, DEVICE_KIND_NVME_RAID, DEVICE_KIND_HOX};
    const char* objects[] = {"\\Device\\RaidPort0", "\\Device\\RaidPort1", "\\Device\\RaidPort2"};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        DeviceLocatorEntry* entry = GetEntry(index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, kinds[index]);
        // All three entries hold this same text, so the stored path cannot tell them apart.
        EXPECT_STREQ(entry->path, "\\\\?\\Global\\GlobalRoot\\De"); // the first 24 characters
        EXPECT_NE(entry->event, nullptr);
        // The entry keeps its device open; nothing else stays open.
        EXPECT_EQ(machine_.OpenHandles(pathOf(objects[index])), 1u);
    }
    // Kinds can be combined into a mask. Starting after entry 0, the NVMe entry at 1 comes before
    // the HOX one at 2.
    EXPECT_EQ(NextEntryOfType(DEVICE_KIND_HOX | DEVICE_KIND_NVME_RAID, 0), 1);
    EXPECT_EQ(NextEntryOfType(DEVICE_KIND_HOX, 1), 2);
    // Each pass opens every supported device once; the spanning one is closed in the first.
    EXPECT_EQ(machine_.OpenCount(pathOf("\\Device\\RaidPort2")), 2u);
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

TEST_F(LocatorTest, OnlyTheFirstHardwareIdentifierIsMatched) {
    struct Case {
        const char* name;
        std::vector<Platform::WideString> ids;
        int entries;
    };
    const Case cases[] = {
        {"full identifier", {AXO_W("PCI\\VEN_1F5A&DEV_5A22&SUBSYS_00011F5A&REV_01")}, 1},
        {"key anywhere in it", {AXO_W("XDEV_5A2AX")}, 1},
        {"key only in the second", {AXO_W("PCI\\VEN_1F5A&DEV_1234"), AXO_W("PCI\\VEN_1F5A&DEV_5A22")}, 0},
        {"another case", {AXO_W("PCI\\VEN_1F5A&dev_282a")}, 0},
        {"no identifier", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A table of its own for each case.
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        CountingMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::MachineBuilder builder(machine);
        Sim::BuiltController built =
            builder.AddSataRaidController(controllerAt("\\Device\\RaidPort0", 0x1234));
        // Replaces the identifiers the builder derived from device id 0x1234, so the list in the
        // case alone decides whether the device is matched.
        machine.Node(built.node).hardwareIds = c.ids;
        EXPECT_EQ(Enumerate(), c.entries);
    }
}

TEST_F(LocatorTest, EventNamesAreTheLastPartOfThePathWithRoCutTo26Characters) {
    struct Case {
        const char* objectName;
        const char* eventName;
    };
    // The suffix is added before the cut. The second name has 30 characters, 33 with the suffix,
    // so the cut to 26 removes the suffix entirely. The third has 23 and just keeps it, at exactly
    // 26.
    const Case cases[] = {
        {"\\Device\\00000034", "00000034_RO"},
        {"\\Device\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"\\Device\\ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUVW_RO"},
    };
    for (const Case& c : cases) {
        addSata(c.objectName);
    }
    ASSERT_EQ(Enumerate(), 3);
    EXPECT_STREQ(EventNameOf(nullptr), "");
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(cases[index].eventName);
        EXPECT_STREQ(EventNameOf(GetEntry(index)), cases[index].eventName);
        // Creating an event under a name already in use opens the existing one and sets
        // ERROR_ALREADY_EXISTS, which proves that the scan created it under this name.
        HANDLE event = Platform::CreateEventA(nullptr, FALSE, TRUE, cases[index].eventName);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(Platform::GetLastError(), ERROR_ALREADY_EXISTS);
        // Closes the test's handle only; the entry keeps its own.
        Platform::CloseHandle(event);
    }
}

// With 53 controllers, indexes 0 to 50 fill the table and the last two find no room.
TEST_F(LocatorTest, TheTableHoldsFiftyOneEntries) {
    std::vector<Sim::BuiltController> built = Sim::Presets::BuildCrowdedMachine(machine_);
    ASSERT_EQ(built.size(), 53u);
    EXPECT_EQ(Enumerate(), MAX_ENTRIES);
    EXPECT_EQ(GetEntry(50)->device != nullptr, true);
    EXPECT_EQ(GetEntry(51), nullptr);
    for (std::size_t index = 0; index < built.size(); ++index) {
        SCOPED_TRACE(index);
        // Devices beyond the table's room are closed again.
        EXPECT_EQ(machine_.OpenHandles(built[index].path), index < 51 ? 1u : 0u);
    }
}

// Four controllers each fail in a different way and a sound one follows them, so the scan has to
// continue past each failure to find it.
TEST_F(LocatorTest, DevicesThatCannotBeReadOrOpenedAreSkipped) {
    Sim::BuiltController noIds = addSata("\\Device\\RaidPort0");
    machine_.Node(noIds.node).failingProperties.insert(3);
    Sim::BuiltController noName = addSata("\\Device\\RaidPort1");
    machine_.Node(noName.node).failingProperties.insert(16);
    Sim::BuiltController unopened = addSata("\\Device\\RaidPort2");
    machine_.FailOpen(unopened.path, ERROR_ACCESS_DENIED);
    Sim::BuiltController absent = addSata("\\Device\\RaidPort3");
    machine_.Node(absent.node).present = false;
    Sim::BuiltController found = addSata("\\Device\\RaidPort4");
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(machine_.OpenHandles(found.path), 1u);
    for (const Sim::BuiltController* skipped : {&noIds, &noName, &unopened, &absent}) {
        EXPECT_EQ(machine_.OpenHandles(skipped->path), 0u);
    }
}

TEST_F(LocatorTest, APathThatDoesNotFitIsNotOpened) {
    // The object name fits its property buffer, but the path printed from it
    // would be cut to 1023 characters; a device waits there.
    std::string objectName = "\\Device\\" + std::string(1002, 'P');
    // The name has 8 + 1002 = 1010 characters and fits by itself. The 21 characters in front of it
    // make the path 1031 long, above the limit of 1023.
    ASSERT_LT(objectName.size(), static_cast<std::size_t>(DEVICE_PATH_SIZE));
    ASSERT_GT(objectName.size() + 21, static_cast<std::size_t>(DEVICE_PATH_SIZE - 1));
    Sim::BuiltController built = addSata(objectName);
    std::string cut = built.path.substr(0, DEVICE_PATH_SIZE - 1);
    // Puts the device at the shortened path too. Without it, an attempt to open that path would
    // merely fail and could pass for a skipped device.
    machine_.AddDevice(cut, built.device);
    EXPECT_EQ(Enumerate(), 0);
    EXPECT_EQ(machine_.OpenCount(cut), 0u);
    EXPECT_EQ(machine_.LiveDeviceInfoLists(), 0u);
}

TEST_F(LocatorTest, TwoThreadsThatFindTheTableEmptyBuildItOnce) {
    Sim::BuiltController built = addSata("\\Device\\RaidPort0");
    // Stops the first thread at its first driver request, in the middle of the scan and before the
    // table has an entry.
    auto latch = machine_.HoldRequests(Sim::DictionaryKind::RaidSupported, 1);
    int first = -1;
    int second = -1;
    std::thread scanning([&] { first = Enumerate(); });
    ASSERT_TRUE(latch->WaitUntilHeld());
    std::atomic<bool> started{false};
    std::thread racing([&] {
        started = true;
        second = Enumerate();
    });
    // The flag shows that the second thread is running, not that it has reached the table. The
    // expected results are the same whether it waits for the scan or arrives after it.
    while (!started) {
        std::this_thread::yield();
    }
    // Has to come before the joins, because the scanning thread cannot finish while its request is
    // held.
    latch->Release();
    scanning.join();
    racing.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(EntryCount(), 1);
    // A second scan would also have opened the device again, so the single scan and the single
    // open handle belong together.
    EXPECT_EQ(machine_.scans, 1);
    EXPECT_EQ(machine_.OpenHandles(built.path), 1u);
}

// A thread that finds the table half built waits for the scan to end.
TEST_F(LocatorTest, AThreadThatFindsTheTableHalfBuiltWaitsForTheWholeTable) {
    addSata("\\Device\\RaidPort0");
    addSata("\\Device\\RaidPort1");
    auto latch = machine_.HoldRequests(Sim::DictionaryKind::RaidSupported, 2);
    int first = -1;
    int second = -1;
    std::thread scanning([&] { first = Enumerate(); });
    ASSERT_TRUE(latch->WaitUntilHeld());
    ASSERT_EQ(EntryCount(), 1);
    std::atomic<bool> started{false};
    std::thread racing([&] {
        started = true;
        second = Enumerate();
    });
    while (!started) {
        std::this_thread::yield();
    }
    latch->Release();
    scanning.join();
    racing.join();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(machine_.scans, 1);
}

} // namespace

namespace {

// Runs the same path on a preset machine, from the scan to the event name and the one handle left
// open.
TEST_F(LocatorTest, TheWorkstationHasOneSataRaidEntry) {
    Sim::Presets::SataWorkstation workstation = Sim::Presets::BuildSataWorkstation(machine_);
    ASSERT_EQ(DeviceLocator::Enumerate(), 1);
    EXPECT_EQ(DeviceLocator::GetEntry(0)->kind, static_cast<DWORD>(DEVICE_KIND_SATA_RAID));
    EXPECT_STREQ(DeviceLocator::EventNameOf(DeviceLocator::GetEntry(0)), "RaidPort0_RO");
    EXPECT_EQ(machine_.OpenHandles(workstation.controller.path), 1u);
}

} // namespace
