#include "ManagementTestMachine.h"

#include "sim/Faults.h"

#include "Middleware/ControllerManagement.h"
#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using MiddlewareTest::ManagementTestMachine;
using MiddlewareTest::ToZul;
using Sim::ManagementKind::ControllerCapabilities;
using Sim::ManagementKind::ControllerInfo;

// The id settles the identifier and the name, while the number is chosen separately. Tests can
// therefore make two controllers clash in one and differ in the other.
Sim::ManagementController controller(std::uint32_t id, std::uint16_t number) {
    Sim::ManagementController controller = MiddlewareTest::Controller(id);
    controller.number = number;
    controller.name = "Controller " + std::to_string(id);
    return controller;
}

// Ids count up from firstId and numbers from 0: controllers(1, 3) gives ids 1, 2, 3 with numbers
// 0, 1, 2.
std::vector<Sim::ManagementController> controllers(std::uint32_t firstId, unsigned count) {
    std::vector<Sim::ManagementController> list;
    for (unsigned i = 0; i < count; ++i) {
        list.push_back(controller(firstId + i, static_cast<std::uint16_t>(i)));
    }
    return list;
}

// Converts the device path to narrow text, so it can be compared with the paths returned when
// devices are added.
std::string pathOf(const ZUL::Controller& record) {
    return ZUL::PathText(record.GetDeviceHandle()->GetDevicePath());
}

// Every device of such a driver reports all three controllers, so the update has to pick a
// different entry for each device. Device 0 must end with id 1 and number 0, device 2 with id 3
// and number 2.
TEST(UpdateControllers, DevicesOfAMultiControllerDriverTakeTheEntriesInTurn) {
    ManagementTestMachine test;
    std::vector<std::string> paths = test.AddMulti("rvVYRE", "\\Device\\RaidPort", controllers(1, 3));
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());

    const ZUL::Controllers& found = management.GetControllers();
    ASSERT_EQ(found.Size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ZUL::Controller* record = found.ByIdentifier().at(ToZul(Sim::MakeManagementGuid(1 + i)));
        EXPECT_EQ(pathOf(*record), paths[i]);
        EXPECT_EQ(record->GetNumber(), i);
        EXPECT_EQ(record->GetName(), "Controller " + std::to_string(1 + i));
        // Compares pointers, not contents: both views must lead to the same record.
        EXPECT_EQ(found.ByNumber().at(static_cast<std::uint16_t>(i)), record);
        // The entry is the one of the device's own controller.
        auto* handle = dynamic_cast<ZUL::ZulControllerHandle*>(record->GetDeviceHandle().get());
        ASSERT_NE(handle, nullptr);
        // The handle got its identifier during discovery and the record got its own from the info
        // reply. Equality shows that both steps gave this device the same controller.
        EXPECT_EQ(handle->GetIdentifier(), record->GetIdentifier());
    }
    // Each device was asked for 34 + 335 x 3 bytes with an all-zero payload.
    auto log = test.machine.LogOf(ControllerInfo);
    // One request per device, although each reply already lists all three controllers.
    ASSERT_EQ(log.size(), 3u);
    for (const Sim::LoggedRequest& request : log) {
        EXPECT_EQ(request.input.size(), 34u + 335u * 3u);
    }
    test.ExpectNoViolations();
}

TEST(UpdateControllers, ASataDeviceBetweenThemKeepsItsOwnEntryAndTheRunningIndex) {
    ManagementTestMachine test;
    std::vector<std::string> multi = test.AddMulti("rvVYRE", "\\Device\\RaidPort", controllers(1, 3));
    std::string sata = test.AddSingle("rvStorE", "\\Device\\Sata0", controller(9, 7));
    ZUL::DeviceHandles devices = {test.Open(multi[0]), test.Open(sata), test.Open(multi[1]),
                                  test.Open(multi[2])};
    ZUL::StorageManagement management;
    ZUL::Controllers& found = management.GetControllers();
    management.SetAllControllersInfo(devices, found);

    ASSERT_EQ(found.Size(), 4u);
    EXPECT_EQ(pathOf(*found.ByNumber().at(0)), multi[0]);
    EXPECT_EQ(pathOf(*found.ByNumber().at(7)), sata);
    EXPECT_EQ(pathOf(*found.ByNumber().at(1)), multi[1]);
    EXPECT_EQ(pathOf(*found.ByNumber().at(2)), multi[2]);
    test.ExpectNoViolations();
}

TEST(UpdateControllers, RecordCarriesTheEntryFieldsAndTheLongestName) {
    ManagementTestMachine test;
    Sim::ManagementController model = controller(5, 0x1234);
    // The name fills its whole field, so reading must stop at 256 characters. A read that looked
    // for a terminator would run on into the fields behind it.
    model.name = std::string(256, 'N'); // no terminator in the entry
    model.type = 2;
    model.maxVolumesPerArray = 3;
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", model);
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());

    ASSERT_EQ(management.GetControllers().Size(), 1u);
    const ZUL::Controller& record = *management.GetControllers().ByNumber().at(0x1234);
    EXPECT_EQ(record.GetIdentifier(), ToZul(Sim::MakeManagementGuid(5)));
    EXPECT_EQ(record.GetName(), std::string(256, 'N'));
    EXPECT_EQ(record.GetType(), ZUL::ZulControllerSpanningRaid);
    EXPECT_EQ(record.GetMaxVolumesPerArray(), 3);
    // The number sits at offset 274 of the entry with its low byte first, so 0x1234 is stored as
    // 0x34, 0x12. The two different bytes would expose a swapped order.
    EXPECT_EQ(record.GetEntry()[274], 0x34);
    EXPECT_EQ(record.GetEntry()[275], 0x12);
    test.ExpectNoViolations();
}

// An empty machine is a normal result and not an error: the update returns without throwing and
// without a request.
TEST(UpdateControllers, NoDevicesSendsNothing) {
    ManagementTestMachine test;
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    EXPECT_TRUE(management.GetControllers().Empty());
    EXPECT_TRUE(test.machine.Log().empty());
}

TEST(UpdateControllers, SecondUpdateAddsNothingWhenTheDriverReportsTheSameControllers) {
    ManagementTestMachine test;
    test.AddMulti("rvVYRE", "\\Device\\RaidPort", controllers(1, 2));
    test.AddSingle("rvStorE", "\\Device\\Sata0", controller(9, 7));
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    ASSERT_EQ(management.GetControllers().Size(), 3u);
    // Empties the log so that the count below covers the second update alone.
    test.machine.ClearLog();

    management.UpdateControllers(management.GetControllers());
    // Two controllers from the shared driver and one SATA controller make 3. Discovery runs again,
    // yet records already held are matched and not doubled.
    EXPECT_EQ(management.GetControllers().Size(), 3u);
    EXPECT_EQ(management.GetControllers().ByNumber().size(), 3u);
    // Known controllers are not asked for their capabilities again.
    EXPECT_EQ(test.machine.CountOf(ControllerCapabilities), 0u);
    test.ExpectNoViolations();
}

// Both controllers claim number 0. The view by number keeps the first record, the view by
// identifier holds both, and the handle list of the number collects both devices.
TEST(UpdateControllers, KnownNumberWithANewIdentifierIsAddedBesideTheFirst) {
    ManagementTestMachine test;
    std::string first = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller(1, 0));
    std::string second = test.AddSingle("rvStorE", "\\Device\\RaidPort1", controller(2, 0));
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());

    const ZUL::Controllers& found = management.GetControllers();
    // Size counts identifiers, not numbers, so it is 2 here although only one number is in use.
    EXPECT_EQ(found.Size(), 2u);
    ASSERT_EQ(found.ByNumber().size(), 1u);
    EXPECT_EQ(pathOf(*found.ByNumber().at(0)), first);
    // The list follows the order in which the devices were handled, which is why the first device
    // is at index 0.
    const ZUL::DeviceHandles& list = found.GetHandleLists().at(0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(ZUL::PathText(list[0]->GetDevicePath()), first);
    EXPECT_EQ(ZUL::PathText(list[1]->GetDevicePath()), second);
    // The second record can be reached by its identifier only, since number 0 was already taken.
    EXPECT_EQ(pathOf(*found.ByIdentifier().at(ToZul(Sim::MakeManagementGuid(2)))), second);
}

// One identifier under two numbers: the second record is reachable by number
// only, and still freed exactly once (AddressSanitizer checks both).
TEST(UpdateControllers, NewNumberWithAKnownIdentifierIsOwnedOnce) {
    ManagementTestMachine test;
    std::string first = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller(1, 0));
    std::string second = test.AddSingle("rvStorE", "\\Device\\RaidPort1", controller(1, 1));
    // Held by pointer so that the test can destroy it early and then look at handles on a machine
    // that still exists.
    auto management = std::make_unique<ZUL::StorageManagement>();
    management->UpdateControllers(management->GetControllers());

    const ZUL::Controllers& found = management->GetControllers();
    // The mirror image of the clash by number: one identifier, so Size is 1, but two numbers lead
    // to two separate records.
    ASSERT_EQ(found.Size(), 1u);
    ASSERT_EQ(found.ByNumber().size(), 2u);
    EXPECT_EQ(found.ByIdentifier().begin()->second, found.ByNumber().at(0));
    EXPECT_NE(found.ByNumber().at(1), found.ByNumber().at(0));
    EXPECT_EQ(pathOf(*found.ByNumber().at(1)), second);
    // A weak pointer watches the device without keeping it alive. A shared one would hold the
    // handle open and defeat the checks below.
    std::weak_ptr<ZUL::DeviceHandle> device = found.ByNumber().at(1)->GetDeviceHandle();
    management.reset();
    // Both records are gone, and with them the last shares of the devices.
    EXPECT_TRUE(device.expired());
    EXPECT_EQ(test.machine.OpenHandles(second), 0u);
    EXPECT_EQ(test.machine.OpenHandles(first), 0u);
}

TEST(UpdateControllers, FourDescriptorsAreKeptWithTheirLargestValue) {
    ManagementTestMachine test;
    Sim::ManagementController model = controller(1, 0);
    // The largest value is in neither the first nor the last place, so code that simply took an
    // end of the list would fail. Four is also the most that is accepted; five is a failure case
    // further down.
    model.descriptorValues = {8, 32, 16, 4};
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", model);
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());

    const ZUL::Controller& record = *management.GetControllers().ByNumber().at(0);
    EXPECT_EQ(record.GetDescriptorMaximum(), 32);
    const std::uint16_t values[] = {8, 32, 16, 4};
    for (unsigned i = 0; i < 4; ++i) {
        // Bytes 3 and 4 of a descriptor hold its value, low byte first. The shift binds tighter
        // than the or, so 32 is read as 0x20 | 0x00 << 8.
        EXPECT_EQ(record.GetDescriptors()[i][3] | record.GetDescriptors()[i][4] << 8, values[i]);
    }
    // The capabilities request names the controller at 32, without a scope byte.
    auto log = test.machine.LogOf(ControllerCapabilities);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].input.size(), 73u);
    Sim::ManagementGuid guid = Sim::MakeManagementGuid(1);
    EXPECT_TRUE(std::equal(guid.begin(), guid.end(), log[0].input.begin() + 32));
    test.ExpectNoViolations();
}

// A controller without descriptors is accepted. The maximum then stays at 0 and the record is
// still added.
TEST(UpdateControllers, NoDescriptorsGiveAMaximumOfZero) {
    ManagementTestMachine test;
    Sim::ManagementController model = controller(1, 0);
    model.descriptorValues.clear();
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", model);
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    EXPECT_EQ(management.GetControllers().ByNumber().at(0)->GetDescriptorMaximum(), 0);
}

// One way for the second device to fail, with the exception expected from it.
struct UpdateFailure {
    const char* what;
    // Runs after both devices were added and before the update. Rows that inject a fault by
    // request count ignore the path; the others use it to reach the second device's driver.
    std::function<void(ManagementTestMachine&, const std::string& secondPath)> arrange;
    // True when the driver answered with a nonzero status. False for a request that could not be
    // sent and for a reply whose contents are refused.
    bool zulException;
    std::string message;
    // Empty where the failure lies in the contents of the reply; the code is then not compared.
    std::optional<std::uint32_t> code;
    // Records left in the container (the first device's controller succeeds).
    std::size_t recordsLeft;
};

std::vector<UpdateFailure> updateFailures() {
    return {
        {"info request not sent",
         [](ManagementTestMachine& t, const std::string&) {
             t.machine.InjectFault(Sim::Faults::Win32Error(ControllerInfo, 1117, 2));
         },
         false, "Unable to retrieve controller information. IOCTL was unsuccessful.", 1117u, 1},
        {"info status not 0",
         [](ManagementTestMachine& t, const std::string& second) { t.DriverAt(second).retryStatusCalls = 1; },
         true, "Unable to retrieve controller information. IOCTL completed with error.", 6u, 1},
        {"return code beyond 16 bits",
         [](ManagementTestMachine& t, const std::string&) {
             t.machine.InjectFault(Sim::Faults::ReturnCode(ControllerInfo, 0x10000, 2));
         },
         true, "Unable to retrieve controller information. IOCTL completed with error.", 5u, 1},
        {"count 0",
         [](ManagementTestMachine& t, const std::string& second) { t.DriverAt(second).reportedCount = 0; },
         false, "Invalid controller count retrieved with the value of 0.", std::nullopt, 1},
        {"count above the devices",
         [](ManagementTestMachine& t, const std::string& second) { t.DriverAt(second).reportedCount = 3; },
         false, "Controller count retrieved is greater than expected.", std::nullopt, 1},
        {"maximum volumes per array 0",
         [](ManagementTestMachine& t, const std::string& second) {
             t.DriverAt(second).controllers[0].maxVolumesPerArray = 0;
         },
         false, "Controller returned maximum volumes per array with the value of 0.", std::nullopt, 1},
        {"capabilities not sent",
         [](ManagementTestMachine& t, const std::string&) {
             t.machine.InjectFault(Sim::Faults::Win32Error(ControllerCapabilities, 21, 2));
         },
         false, "Unable to retrieve controller capabilities. IOCTL was unsuccessful.", 21u, 1},
        {"capabilities status not 0",
         [](ManagementTestMachine& t, const std::string&) {
             t.machine.InjectFault(Sim::Faults::ReturnCode(ControllerCapabilities, 9, 2));
         },
         true, "Unable to retrieve controller capabilities. IOCTL completed with error.", 9u, 1},
        {"five descriptors",
         [](ManagementTestMachine& t, const std::string& second) {
             t.DriverAt(second).controllers[0].descriptorValues = {1, 2, 3, 4, 5};
         },
         false, "RAID level descriptors count retrieved from the driver is grater than maximum supported.",
         std::nullopt, 1},
    };
}

TEST(UpdateControllers, EachFailureEndsTheUpdateAndKeepsEarlierRecords) {
    for (const UpdateFailure& failure : updateFailures()) {
        SCOPED_TRACE(failure.what);
        // A fresh machine for every row keeps faults and driver changes from reaching the next
        // one.
        ManagementTestMachine test;
        test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller(1, 0));
        std::string second = test.AddSingle("rvStorE", "\\Device\\RaidPort1", controller(2, 1));
        failure.arrange(test, second);
        ZUL::StorageManagement management;
        try {
            management.UpdateControllers(management.GetControllers());
            ADD_FAILURE() << "no exception";
        } catch (const ZUL::ZulException& thrown) {
            // ZulException is caught ahead of VyreException, so a driver status is told apart from
            // the other failures and a row that throws the wrong kind is noticed.
            EXPECT_TRUE(failure.zulException);
            EXPECT_EQ(thrown.GetMessageText(), failure.message);
            EXPECT_EQ(thrown.GetFile(), "Middleware/ControllerManagement");
            if (failure.code) {
                EXPECT_EQ(thrown.GetCode(), *failure.code);
            }
        } catch (const ZUL::VyreException& thrown) {
            EXPECT_FALSE(failure.zulException);
            EXPECT_EQ(thrown.GetMessageText(), failure.message);
            EXPECT_EQ(thrown.GetFile(), "Middleware/ControllerManagement");
            if (failure.code) {
                EXPECT_EQ(thrown.GetCode(), *failure.code);
            }
        }
        // The first device was finished before the failure, and its record must survive the
        // exception.
        EXPECT_EQ(management.GetControllers().Size(), failure.recordsLeft);
        // Number 1 belongs to the second controller, so this rules out a record that was entered
        // under its number and then left behind.
        EXPECT_EQ(management.GetControllers().ByNumber().count(1), 0u);
        test.ExpectNoViolations();
    }
}

TEST(UpdateControllers, StatusSixOnceThenTheNextUpdateSucceeds) {
    ManagementTestMachine test;
    std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller(1, 0));
    // The driver answers status 6 once and then works normally.
    test.DriverAt(path).retryStatusCalls = 1;
    ZUL::StorageManagement management;
    try {
        management.UpdateControllers(management.GetControllers());
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::ZulException& thrown) {
        EXPECT_EQ(thrown.GetStatus(), 6);
    }
    // The update does not try again by itself, so the status reached the caller above. The same
    // object can be used again and now completes, without rebuilding anything.
    management.UpdateControllers(management.GetControllers());
    EXPECT_EQ(management.GetControllers().Size(), 1u);
}

TEST(UpdateControllers, DriverListingFewerControllersThanDevicesLeavesThemOut) {
    ManagementTestMachine test;
    std::vector<std::string> paths = test.AddMulti("rvVYRE", "\\Device\\RaidPort", controllers(1, 3));
    // The three devices share one driver, so changing it through the first path changes what all
    // of them report. With a single entry in the reply, each device reads that one and no index
    // error arises.
    test.DriverAt(paths[0]).listedControllers = 1;
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    // Every device reports the first controller alone: one record for three devices.
    EXPECT_EQ(management.GetControllers().Size(), 1u);
    test.ExpectNoViolations();
}

// The running index never reads past the reply's count.
TEST(UpdateControllers, RunningIndexBeyondTheCountIsRefused) {
    ManagementTestMachine test;
    std::vector<std::string> paths = test.AddMulti("rvVYRE", "\\Device\\RaidPort", controllers(1, 3));
    test.DriverAt(paths[0]).listedControllers = 2;
    ZUL::StorageManagement management;
    try {
        management.UpdateControllers(management.GetControllers());
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::ZulException&) {
        ADD_FAILURE() << "a driver status";
    } catch (const ZUL::VyreException& thrown) {
        EXPECT_EQ(thrown.GetMessageText(),
                  "Controller entry index is beyond the controller count retrieved.");
    }
    EXPECT_EQ(management.GetControllers().Size(), 2u);
}

TEST(ControllersContainer, DeleteControllersEmptiesBothContainers) {
    ManagementTestMachine test;
    std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller(1, 0));
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    management.UpdateControllers(management.GetSecondControllers());
    ZUL::ControllerManagement::DeleteControllers(management.GetControllers(),
                                                 management.GetSecondControllers());
    EXPECT_TRUE(management.GetControllers().Empty());
    EXPECT_TRUE(management.GetControllers().ByNumber().empty());
    EXPECT_TRUE(management.GetControllers().GetHandleLists().empty());
    EXPECT_TRUE(management.GetSecondControllers().Empty());
    EXPECT_EQ(test.machine.OpenHandles(path), 0u);
}

TEST(ControllerRequests, SingleControllerFormIsScopedAnd369Bytes) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(controller(1, 0));
    ZUL::StorageManagement management;
    auto request = management.InvokeGetControllerInfoIoctl(handle.get(), ToZul(Sim::MakeManagementGuid(1)));
    EXPECT_EQ(request->GetStatus(), 0);
    auto log = test.machine.LogOf(ControllerInfo);
    ASSERT_EQ(log.size(), 1u);
    // 34 bytes ahead of the entries plus one entry of 335 bytes make 369.
    ASSERT_EQ(log[0].input.size(), 369u);
    // A scope byte of 1 sits at offset 32 and moves the identifier to 33. The capabilities request
    // has no such byte and puts the identifier at 32.
    EXPECT_EQ(log[0].input[32], 1);
    Sim::ManagementGuid guid = Sim::MakeManagementGuid(1);
    EXPECT_TRUE(std::equal(guid.begin(), guid.end(), log[0].input.begin() + 33));
    // The entry begins at offset 34 with the controller's identifier, so the reply is for the
    // controller that was asked about.
    EXPECT_EQ(ZUL::_zul_guid::FromBytes(request->GetBuffer() + 34), ToZul(guid));
    test.ExpectNoViolations();
}

TEST(ControllerRequests, SingleControllerFormNotSentThrowsItsMessage) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(controller(1, 0));
    test.machine.InjectFault(Sim::Faults::Win32Error(ControllerInfo, 1117));
    ZUL::StorageManagement management;
    try {
        management.InvokeGetControllerInfoIoctl(handle.get(), ToZul(Sim::MakeManagementGuid(1)));
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::VyreException& thrown) {
        EXPECT_EQ(thrown.GetMessageText(),
                  "Unable to retrieve single controller information. IOCTL was unsuccessful.");
        EXPECT_EQ(thrown.GetCode(), 1117u);
    }
}

TEST(ControllerRequests, PolicyRequestsNeedAControllerHandle) {
    ManagementTestMachine test;
    std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller(1, 0));
    // Opens the device directly, because discovery would wrap it in a controller handle and this
    // test needs the plain kind.
    HANDLE opened = Platform::CreateFile2(Platform::NarrowToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, nullptr);
    ZUL::DeviceHandle plain(opened, std::make_unique<ZUL::Device>(Platform::NarrowToWide(path)));
    ZUL::StorageManagement management;
    EXPECT_THROW(management.InvokeSetControllerRohiPolicyIoctl(&plain, true), ZUL::VyreException);
    EXPECT_THROW(management.InvokeSetControllerReadPatrolPolicyIoctl(&plain, true), ZUL::VyreException);
    // The handle type is checked before anything is sent: both calls threw and the driver saw no
    // request.
    EXPECT_TRUE(test.machine.Log().empty());
}

} // namespace
