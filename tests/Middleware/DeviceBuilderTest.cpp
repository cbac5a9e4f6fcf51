/*
 * Runs controller discovery against a simulated machine and checks which devices become handles,
 * in what order and with which identifiers. A test adds device nodes to a ManagementTestMachine,
 * lets a builder enumerate them, and compares the handles with the machine's request log and
 * open-handle counts. ControllerDeviceBuilder filters nodes by their properties, sorts and numbers
 * the handles in OpenHandles and, when constructed with true, asks the driver for controller
 * identifiers. Identifiers not yet handed out wait in a queue that outlives the builder, so the
 * tests of multi-controller devices depend on process state as well as on the machine.
 */
#include "ManagementTestMachine.h"

#include "sim/Faults.h"

#include "Middleware/DeviceBuilder.h"
#include "Middleware/VyreException.h"
#include "support/TestEnvironment.h"

#include "platform/DeviceProperties.h"
#include "platform/ProcessState.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using MiddlewareTest::Controller;
using MiddlewareTest::ManagementTestMachine;
using MiddlewareTest::ToZul;
using Sim::ManagementKind::ControllerIdentifiers;

// Keeps the order of the handles, so a comparison with a list of paths checks the sorting as well
// as the selection.
std::vector<std::string> pathsOf(const ZUL::DeviceHandles& handles) {
    std::vector<std::string> paths;
    for (const auto& handle : handles) {
        paths.push_back(Platform::WideToNarrow(handle->GetDevicePath()));
    }
    return paths;
}

// The cast to a reference throws std::bad_cast for a handle that is not a ZulControllerHandle, so
// this helper fits the handles of ControllerDeviceBuilder and not the plain ones of the base
// builder.
std::vector<ZUL::_zul_guid> identifiersOf(const ZUL::DeviceHandles& handles) {
    std::vector<ZUL::_zul_guid> identifiers;
    for (const auto& handle : handles) {
        identifiers.push_back(dynamic_cast<const ZUL::ZulControllerHandle&>(*handle).GetIdentifier());
    }
    return identifiers;
}

// Turns an object name into the path its device is opened by: \Device\Other becomes
// \\?\Global\GlobalRoot\Device\Other.
std::string path(const std::string& objectName) {
    return "\\\\?\\Global\\GlobalRoot" + objectName;
}

// A row matches when its name begins the service name, compared with case. rvVYREPx begins with
// both rvVYRE (row 3) and rvVYREP (row 4) and must give the longer one, 4, while rvVYREx falls
// back to 3. rvStor is shorter than the rows it resembles and matches none.
TEST(DriverServiceTable, LongestMatchingPrefixGivesTheRow) {
    struct Case {
        const char* service;
        // Empty when no row's name begins the service name; such a device is not one of the driver
        // family's.
        std::optional<std::size_t> row;
    };
    const Case cases[] = {
        {"rvStorE", 0},
        {"rvStorEx64", 0},
        {"rvStorB", 1},
        {"RvRNVMe", 2},
        {"rvVYRE", 3},
        {"rvVYREP", 4},
        {"rvVYREPx", 4},
        {"rvVYREx", 3},
        {"rvStor", std::nullopt},
        {"rvstore", std::nullopt},
        {"RVVYRE", std::nullopt},
        {"", std::nullopt},
        {"storahci", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(ZUL::ControllerDeviceBuilder::DriverServiceRow(Platform::NarrowToWide(c.service)), c.row);
    }
}

// Every case starts from the same acceptable SATA node and alters it, so a rejection can be traced
// to that alteration. The description matters only on the RvRNVMe row: there it must name the
// virtual controller, and an unreadable one rejects the device, while an rvStorE device passes
// with any text.
TEST(ControllerDiscovery, AcceptsOnlyTheDriverFamilysControllerDevices) {
    struct Case {
        const char* what;
        // Applied to the node before it joins the machine, so discovery sees only the altered
        // state.
        std::function<void(Sim::DeviceNode&)> change;
        bool accepted;
    };
    const Case cases[] = {
        {"plain SATA device", [](Sim::DeviceNode&) {}, true},
        {"longer manufacturer text that begins with the name",
         [](Sim::DeviceNode& n) { n.manufacturer = AXO_W("Quarn Corporation (Storage)"); }, true},
        {"other manufacturer", [](Sim::DeviceNode& n) { n.manufacturer = AXO_W("Quarn Corp"); }, false},
        {"virtual controller description",
         [](Sim::DeviceNode& n) {
             n.service = AXO_W("RvRNVMe");
             // The trailing 2 shows that the description is not compared for equality: text after
             // the expected words is allowed.
             n.description = AXO_W("Quarn(R) VYRE Virtual Controller 2");
         },
         true},
        {"NVMe service with another description",
         [](Sim::DeviceNode& n) {
             n.service = AXO_W("RvRNVMe");
             n.description = AXO_W("Quarn(R) NVMe Controller");
         },
         false},
        {"description not tested for other rows",
         [](Sim::DeviceNode& n) { n.description = AXO_W("anything"); }, true},
        {"unknown service", [](Sim::DeviceNode& n) { n.service = AXO_W("storahci"); }, false},
        {"manufacturer unreadable", [](Sim::DeviceNode& n) { n.failingProperties = {13}; }, false},
        {"service unreadable", [](Sim::DeviceNode& n) { n.failingProperties = {6}; }, false},
        {"object name unreadable", [](Sim::DeviceNode& n) { n.failingProperties = {16}; }, false},
        {"description unreadable on the virtual-controller row",
         [](Sim::DeviceNode& n) {
             n.service = AXO_W("RvRNVMe");
             // The node fails to deliver this property, which must count as a mismatch and not as
             // an empty description that passes.
             n.failingProperties = {2};
         },
         false},
        {"not present", [](Sim::DeviceNode& n) { n.present = false; }, false},
        {"another setup class", [](Sim::DeviceNode& n) { n.setupClass = Platform::DevicePropertySet; },
         false},
        {"property longer than the 2048-byte buffer",
         [](Sim::DeviceNode& n) { n.manufacturer = AXO_W("Quarn Corporation") + ZUL::WideString(1100, 'x'); },
         false},
    };
    // The overlong case has 17 + 1100 = 1117 characters, at two bytes each 2234 bytes, more than
    // the 2048 its label names. It begins with the right manufacturer, so only the length can be
    // what rejects it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine per case keeps the devices of earlier cases out of the count below.
        ManagementTestMachine test;
        Sim::DeviceNode node = Sim::ManagementNode("rvStorE", "\\Device\\RaidPort0");
        c.change(node);
        Sim::AddManagementDevice(test.machine, node, Sim::SingleControllerDevice(Controller(1)));
        // With false no identifiers are requested, so acceptance rests on the properties and on
        // opening the device.
        ZUL::ControllerDeviceBuilder builder(false);
        ZUL::DeviceHandles handles = builder.OpenHandles();
        EXPECT_EQ(handles.size(), c.accepted ? 1u : 0u);
        // The device information list has to be released whether the device was accepted or
        // rejected.
        EXPECT_EQ(test.machine.LiveDeviceInfoLists(), 0u);
    }
}

// A device that cannot be opened costs only its own handle: enumeration goes on to the next node,
// and no exception reaches the caller.
TEST(ControllerDiscovery, DeviceThatDoesNotOpenIsSkipped) {
    ManagementTestMachine test;
    std::string failing = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
    std::string working = test.AddSingle("rvStorE", "\\Device\\RaidPort1", Controller(2));
    test.machine.FailOpen(failing, ERROR_ACCESS_DENIED);
    ZUL::ControllerDeviceBuilder builder(true);
    ZUL::DeviceHandles handles = builder.OpenHandles();
    EXPECT_EQ(pathsOf(handles), std::vector<std::string>{working});
}

// The nodes are added with rows 3, 4, 0, 2, 0. Sorting by row gives 0, 0, 2, 3, 4, and the two
// rvStorE devices must stay in the order they were added, so the sort has to be stable.
TEST(ControllerDiscovery, SortsByRowKeepingEnumerationOrderAndRenumbers) {
    ManagementTestMachine test;
    std::string vyre = test.AddMulti("rvVYRE", "\\Device\\Vyre", {Controller(1)})[0];
    std::string vyrep = test.AddMulti("rvVYREP", "\\Device\\VyreP", {Controller(2)})[0];
    std::string first = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(3));
    std::string nvme = test.AddSingle("RvRNVMe", "\\Device\\Nvme", Controller(4));
    // Index 3 is the fourth node added, the RvRNVMe one. Without this description its row would be
    // rejected and the list would be one short. Adding another node before it would shift the
    // index.
    test.machine.Node(3).description = AXO_W("Quarn(R) VYRE Virtual Controller");
    std::string second = test.AddSingle("rvStorE", "\\Device\\RaidPort1", Controller(5));

    ZUL::ControllerDeviceBuilder builder(false);
    ZUL::DeviceHandles handles;
    builder.OpenHandles(handles);
    EXPECT_EQ(pathsOf(handles), (std::vector<std::string>{first, second, nvme, vyre, vyrep}));
    // After sorting the ordinal is the position in the list and no longer the row.
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i]->GetOrdinal(), i);
    }
}

// EnumerateDevices alone neither sorts nor numbers. The handles come in enumeration order and use
// the ordinal to carry their table row, 4 for rvVYREP and 1 for rvStorB, which is the key
// OpenHandles sorts by before it overwrites it.
TEST(ControllerDiscovery, EnumeratedDevicesKeepTheirRowAsOrdinalUntilNumbered) {
    ManagementTestMachine test;
    test.AddMulti("rvVYREP", "\\Device\\VyreP", {Controller(2)});
    test.AddSingle("rvStorB", "\\Device\\RaidPort0", Controller(3));
    ZUL::ControllerDeviceBuilder builder(false);
    ZUL::DeviceHandles handles;
    builder.EnumerateDevices(handles);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0]->GetOrdinal(), 4);
    EXPECT_EQ(handles[1]->GetOrdinal(), 1);
}

// The limit is tested on both sides: 255 devices get the ordinals 0 to 254, and one more makes the
// whole discovery fail instead of returning a shortened list.
TEST(ControllerDiscovery, AcceptsAtMost255Devices) {
    for (std::size_t count : {std::size_t{255}, std::size_t{256}}) {
        SCOPED_TRACE(count);
        ManagementTestMachine test;
        for (std::size_t i = 0; i < count; ++i) {
            // The index in the object name gives each device its own path, and so its own mutex
            // name.
            test.AddSingle("rvStorE", "\\Device\\RaidPort" + std::to_string(i), Controller(1));
        }
        ZUL::ControllerDeviceBuilder builder(false);
        if (count == 255) {
            ZUL::DeviceHandles handles = builder.OpenHandles();
            ASSERT_EQ(handles.size(), 255u);
            EXPECT_EQ(handles.front()->GetOrdinal(), 0);
            EXPECT_EQ(handles.back()->GetOrdinal(), 254);
            continue;
        }
        try {
            builder.OpenHandles();
            ADD_FAILURE() << "no exception";
        } catch (const ZUL::ZulException&) {
            // Handlers are tried in order, so the one for ZulException stands first; behind the
            // VyreException handler it could no longer tell a driver status apart.
            ADD_FAILURE() << "not a driver status";
        } catch (const ZUL::VyreException& e) {
            EXPECT_STREQ(e.what(), "Too many controller devices retrieved.");
            EXPECT_EQ(e.GetFile(), "Middleware/DeviceBuilder");
        }
        // The exception must also give up the handles gathered before the limit was hit; the first
        // device stands for them here.
        EXPECT_EQ(test.machine.OpenHandles(path("\\Device\\RaidPort0")), 0u);
    }
}

// Without assignment the devices are opened but the driver is left alone. The three handles, one
// from the single device and two from the multi-controller one, keep null identifiers.
TEST(ControllerDiscovery, WithoutAssignmentSendsNoRequest) {
    ManagementTestMachine test;
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
    test.AddMulti("rvVYRE", "\\Device\\Vyre", {Controller(2), Controller(3)});
    ZUL::ControllerDeviceBuilder builder(false);
    ZUL::DeviceHandles handles = builder.OpenHandles();
    EXPECT_EQ(handles.size(), 3u);
    EXPECT_TRUE(test.machine.Log().empty());
    for (const auto& identifier : identifiersOf(handles)) {
        EXPECT_TRUE(identifier.IsNull());
    }
}

// On the rows of rvStorE and rvStorB a device is queried for itself and does not draw on the
// queue. One query takes two requests, so two devices account for the count of 4.
TEST(ControllerDiscovery, OwnDeviceRowsTakeTheFirstIdentifierOfTheirDevice) {
    ManagementTestMachine test;
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(10));
    test.AddSingle("rvStorB", "\\Device\\RaidPort1", Controller(11));
    ZUL::ControllerDeviceBuilder builder(true);
    ZUL::DeviceHandles handles = builder.OpenHandles();
    EXPECT_EQ(identifiersOf(handles), (std::vector<ZUL::_zul_guid>{ToZul(Sim::MakeManagementGuid(10)),
                                                                   ToZul(Sim::MakeManagementGuid(11))}));
    EXPECT_EQ(test.machine.CountOf(ControllerIdentifiers), 4u);
    test.ExpectNoViolations();
}

// Devices of the rvVYRE and rvVYREP rows take identifiers from one common queue. The first
// device's query fills it with three, and the other two devices are served from it without a
// request of their own.
TEST(ControllerDiscovery, MultiControllerDevicesShareOneQueryThroughTheQueue) {
    ManagementTestMachine test;
    std::vector<std::string> paths =
        test.AddMulti("rvVYRE", "\\Device\\Vyre", {Controller(1), Controller(2)});
    paths.push_back(test.AddMulti("rvVYREP", "\\Device\\VyreP", {Controller(3)})[0]);
    // One driver reporting three controllers on each of its devices.
    auto driverOf = [&](const std::string& path) {
        return test.machine.DeviceAt<Sim::ControllerDevice>(path)->Handler<Sim::ManagementDriver>();
    };
    auto driver = driverOf(paths[0])->Model().driver;
    driver->controllers.push_back(Controller(3));
    // Points the third device at the driver of the first two, as its controller number 2, counted
    // from 0. From here on the three devices report one list.
    driverOf(paths[2])->Model() = {driver, 2};

    ZUL::ControllerDeviceBuilder builder(true);
    ZUL::DeviceHandles handles = builder.OpenHandles();
    EXPECT_EQ(identifiersOf(handles), (std::vector<ZUL::_zul_guid>{ToZul(Sim::MakeManagementGuid(1)),
                                                                   ToZul(Sim::MakeManagementGuid(2)),
                                                                   ToZul(Sim::MakeManagementGuid(3))}));
    auto log = test.machine.LogOf(ControllerIdentifiers);
    // Both requests belong to one query, and both went to the first device.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, paths[0]);
    EXPECT_EQ(log[1].path, paths[0]);

    // The queue ended empty: the next discovery queries again.
    ZUL::ControllerDeviceBuilder again(true);
    again.OpenHandles();
    EXPECT_EQ(test.machine.CountOf(ControllerIdentifiers), 4u);
    test.ExpectNoViolations();
}

// One device takes one identifier per discovery, but its driver reports three. The first discovery
// queues all three and uses the first; the second uses the next without any request, which is why
// the count stays at 2.
TEST(ControllerDiscovery, LeftoverIdentifiersServeLaterDiscoveriesUntilTheProcessStateIsReset) {
    ManagementTestMachine test;
    std::string only = test.AddMulti("rvVYRE", "\\Device\\Vyre", {Controller(1)})[0];
    auto driver =
        test.machine.DeviceAt<Sim::ControllerDevice>(only)->Handler<Sim::ManagementDriver>()->Model().driver;
    driver->controllers.push_back(Controller(2));
    driver->controllers.push_back(Controller(3));

    // Makes a new builder on each call, so whatever carries over between two calls lives outside
    // the builder.
    auto discover = [] {
        ZUL::ControllerDeviceBuilder builder(true);
        return identifiersOf(builder.OpenHandles()).at(0);
    };
    EXPECT_EQ(discover(), ToZul(Sim::MakeManagementGuid(1)));
    EXPECT_EQ(discover(), ToZul(Sim::MakeManagementGuid(2)));
    EXPECT_EQ(test.machine.CountOf(ControllerIdentifiers), 2u);

    // Empties the queue along with the other process state. Machine and clock are installed again
    // before the next discovery. The machine object itself survives, so its request count goes on
    // from 2 to 4.
    Platform::ResetProcessState();
    Platform::InstallMachine(&test.machine);
    Platform::InstallClock(&TestSupport::Clock());
    EXPECT_EQ(discover(), ToZul(Sim::MakeManagementGuid(1)));
    EXPECT_EQ(test.machine.CountOf(ControllerIdentifiers), 4u);
}

// A status answered by the driver is not treated as a fault of one device: it ends discovery with
// a ZulException, even though the first device had already been given its identifier.
TEST(ControllerDiscovery, DriverStatusEndsDiscoveryAndClosesTheDevices) {
    ManagementTestMachine test;
    std::string first = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
    std::string second = test.AddSingle("rvStorE", "\\Device\\RaidPort1", Controller(2));
    // The second device's second call answers status 6.
    test.machine.InjectFault(Sim::Faults::ReturnCode(ControllerIdentifiers, 6, 4));
    ZUL::ControllerDeviceBuilder builder(true);
    try {
        builder.OpenHandles();
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::ZulException& e) {
        EXPECT_EQ(e.GetStatus(), 6);
        EXPECT_EQ(e.GetMessageText(),
                  "Unable to retrieve controller identifiers. IOCTL completed with error.");
    }
    // The first device was complete and the second half done; both have to be closed on the way
    // out.
    EXPECT_EQ(test.machine.OpenHandles(first), 0u);
    EXPECT_EQ(test.machine.OpenHandles(second), 0u);
    EXPECT_EQ(test.machine.LiveDeviceInfoLists(), 0u);
}

// The counterpart to a driver status: when a request cannot be sent, or the reply holds no
// identifiers, only that device is dropped and closed.
TEST(ControllerDiscovery, OtherAssignmentFailuresSkipTheDevice) {
    const Sim::Fault faults[] = {Sim::Faults::Win32Error(ControllerIdentifiers, 31, 1),
                                 Sim::ManagementCountFault(ControllerIdentifiers, 2, 0, 0)};
    for (const Sim::Fault& fault : faults) {
        // Only the first fault carries a Win32 error, so that field tells the two apart.
        SCOPED_TRACE(fault.win32Error ? "failed send" : "second reply without identifiers");
        ManagementTestMachine test;
        std::string failing = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
        std::string working = test.AddSingle("rvStorE", "\\Device\\RaidPort1", Controller(2));
        test.machine.InjectFault(fault);
        ZUL::ControllerDeviceBuilder builder(true);
        ZUL::DeviceHandles handles = builder.OpenHandles();
        EXPECT_EQ(pathsOf(handles), std::vector<std::string>{working});
        EXPECT_EQ(test.machine.OpenHandles(failing), 0u);
    }
}

// Unlike a device that does not open, a mutex that cannot be created is not skipped. It ends
// discovery, and the device opened just before must still be closed.
TEST(ControllerDiscovery, MutexCreationFailureThrowsOutOfDiscoveryAfterClosingTheDevice) {
    ManagementTestMachine test;
    std::string device = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
    ZUL::WideString name = ZUL::DeviceHandle::MutexName(Platform::NarrowToWide(device));
    // Windows keeps events and mutexes in one namespace, so an event holding the name makes the
    // mutex creation fail with error 6, the invalid handle error.
    HANDLE event = Platform::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ZUL::ControllerDeviceBuilder builder(false);
    try {
        builder.OpenHandles();
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::VyreException& e) {
        EXPECT_EQ(e.GetCode(), 6u);
    }
    EXPECT_EQ(test.machine.OpenHandles(device), 0u);
    Platform::CloseHandle(event);
}

// Two discoveries of two devices each need four identifiers. However the threads interleave, the
// queue must neither lose one nor hand one out more often than the queries delivered it.
TEST(ControllerDiscovery, ConcurrentDiscoveriesShareTheQueueSafely) {
    ManagementTestMachine test;
    test.AddMulti("rvVYRE", "\\Device\\Vyre", {Controller(1), Controller(2)});
    TestSupport::Clock().SetBlockingWaits(true);
    // The first query stays inside the driver while the other discovery starts.
    auto latch = test.machine.HoldRequests(ControllerIdentifiers, 1);
    // Each thread writes only its own element, and both are read after the joins, so no lock is
    // needed.
    std::vector<ZUL::_zul_guid> seen[2];
    std::thread first([&] { seen[0] = identifiersOf(ZUL::ControllerDeviceBuilder(true).OpenHandles()); });
    ASSERT_TRUE(latch->WaitUntilHeld());
    std::thread second([&] { seen[1] = identifiersOf(ZUL::ControllerDeviceBuilder(true).OpenHandles()); });
    latch->Release();
    first.join();
    second.join();

    // Four identifiers handed out from two queries of two: each controller twice.
    std::vector<ZUL::_zul_guid> all = seen[0];
    all.insert(all.end(), seen[1].begin(), seen[1].end());
    // Which thread gets which identifier depends on timing; sorting makes the comparison
    // independent of it.
    std::sort(all.begin(), all.end());
    ZUL::_zul_guid one = ToZul(Sim::MakeManagementGuid(1));
    ZUL::_zul_guid two = ToZul(Sim::MakeManagementGuid(2));
    EXPECT_EQ(all, (std::vector<ZUL::_zul_guid>{one, one, two, two}));
    EXPECT_EQ(test.machine.CountOf(ControllerIdentifiers), 4u);
    test.ExpectNoViolations();
}

// The base builder applies none of the manufacturer and service filters: the storahci device,
// which ControllerDeviceBuilder would reject on both counts, gets a handle too. Its handles all
// have ordinal 0.
TEST(DeviceBuilder, BaseBuilderOpensEveryScsiAdapterAsAPlainHandle) {
    ManagementTestMachine test;
    Sim::DeviceNode foreign = Sim::ManagementNode("storahci", "\\Device\\Other");
    foreign.manufacturer = AXO_W("Other");
    Sim::AddManagementDevice(test.machine, foreign, Sim::SingleControllerDevice(Controller(1)));
    test.AddSingle("rvVYREP", "\\Device\\VyreP", Controller(2));
    ZUL::DeviceBuilder builder;
    ZUL::DeviceHandles handles;
    builder.EnumerateDevices(handles);
    EXPECT_EQ(pathsOf(handles), (std::vector<std::string>{path("\\Device\\Other"), path("\\Device\\VyreP")}));
    for (const auto& handle : handles) {
        EXPECT_EQ(handle->GetOrdinal(), 0);
        // The pointer form of the cast yields null instead of throwing, which shows that the
        // handles have no controller identifier part.
        EXPECT_EQ(dynamic_cast<ZUL::ZulControllerHandle*>(handle.get()), nullptr);
    }
}

} // namespace
