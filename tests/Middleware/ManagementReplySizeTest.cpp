// A management reply is read only as far as the driver returned it. Under
// buffered I/O a reply of 0 bytes leaves the request in the buffer, with the
// zero return code the library wrote: taken as an answer, it would report the
// library's own input as the hardware.
#include "ManagementTestMachine.h"

#include "sim/Faults.h"

#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

namespace {

using namespace Sim::ManagementKind;

struct ReadCase {
    const char* name;
    std::string kind;
    unsigned call;
    // The bytes of the whole reply: one fewer is an entry short.
    DWORD fullReply;
    // Reads through a storage-management object whose controller has been found
    // (found is false for the reads that discovery itself makes).
    bool afterDiscovery;
    std::function<void(ZUL::StorageManagement&, ZUL::DeviceHandle&)> read;
};

// One SATA controller with two drives and two RAID-level descriptors.
Sim::ManagementController controllerWithTwoDrives() {
    Sim::ManagementController controller = MiddlewareTest::Controller(7);
    controller.drives = {Sim::ManagementDrive(Sim::MakeManagementGuid(70)),
                         Sim::ManagementDrive(Sim::MakeManagementGuid(71))};
    controller.descriptorValues = {4, 8};
    return controller;
}

ZUL::Controller& foundController(ZUL::StorageManagement& management) {
    return *management.GetControllers().ByIdentifier().begin()->second;
}

const ReadCase cases[] = {
    {"controller info", ControllerInfo, 1, 34 + 335, false,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle&) { m.UpdateControllers(m.GetControllers()); }},
    {"capabilities", ControllerCapabilities, 1, 33 + 2 * 10, false,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle&) { m.UpdateControllers(m.GetControllers()); }},
    {"drives", DriveInfo, 1, 34 + 2 * 167, true,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle&) { m.GetAllDrivesInfo(foundController(m)); }},
    {"single drive", DriveInfo, 1, 34 + 167, true,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle&) {
         m.GetSingleDriveInfo(foundController(m), MiddlewareTest::ToZul(Sim::MakeManagementGuid(71)));
     }},
    {"controller identifiers, first call", ControllerIdentifiers, 1, 34, false,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle& device) { m.GetControllerIdentifiers(&device); }},
    {"controller identifiers, second call", ControllerIdentifiers, 2, 34 + 16, false,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle& device) { m.GetControllerIdentifiers(&device); }},
    {"drive identifiers, first call", DriveIdentifiers, 1, 34, false,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle& device) { m.GetDriveIdentifiers(&device); }},
    {"drive identifiers, second call", DriveIdentifiers, 2, 34 + 2 * 16, false,
     [](ZUL::StorageManagement& m, ZUL::DeviceHandle& device) { m.GetDriveIdentifiers(&device); }},
};

struct ShortFault {
    const char* name;
    std::function<Sim::Fault(const ReadCase&)> make;
};

const ShortFault faults[] = {
    {"no bytes", [](const ReadCase& c) { return Sim::Faults::NoBytes(c.kind, c.call); }},
    {"fewer bytes than the frame",
     [](const ReadCase& c) { return Sim::Faults::ShorterThanFrame(c.kind, c.call); }},
    {"one byte short",
     [](const ReadCase& c) { return Sim::Faults::BytesReturned(c.kind, c.fullReply - 1, c.call); }},
};

// Runs the read on a fresh machine with the fault (or none) and returns what it threw.
std::string readWith(const ReadCase& c, const Sim::Fault* fault) {
    MiddlewareTest::ManagementTestMachine test;
    std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controllerWithTwoDrives());
    std::shared_ptr<ZUL::ZulControllerHandle> device = test.Open(path);
    ZUL::StorageManagement management;
    if (c.afterDiscovery) {
        management.UpdateControllers(management.GetControllers());
        EXPECT_FALSE(management.GetControllers().Empty());
    }
    test.machine.ClearLog();
    if (fault != nullptr) {
        test.machine.InjectFault(*fault);
    }
    std::string thrown;
    try {
        c.read(management, *device);
    } catch (const ZUL::VyreException& e) {
        thrown = std::string(typeid(e).name()) + ": " + e.what();
    }
    EXPECT_GE(test.machine.CountOf(c.kind), c.call) << "the faulted request was not sent";
    test.ExpectNoViolations();
    return thrown;
}

TEST(ManagementReplySize, AReplyShorterThanWhatIsReadFromItThrows) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole reply is enough.
        Sim::Fault exact = Sim::Faults::BytesReturned(c.kind, c.fullReply, c.call);
        EXPECT_EQ(readWith(c, &exact), "");
        for (const ShortFault& shortFault : faults) {
            SCOPED_TRACE(shortFault.name);
            Sim::Fault fault = shortFault.make(c);
            std::string thrown = readWith(c, &fault);
            // A VyreException, not a ZulException: the driver gave no status.
            EXPECT_EQ(thrown.rfind(std::string(typeid(ZUL::VyreException).name()) + ": ", 0), 0u) << thrown;
            EXPECT_TRUE(thrown.find("does not hold") != std::string::npos ||
                        thrown.find("shorter than its frame") != std::string::npos)
                << thrown;
        }
    }
}

// A reply that lacks its frame carries no status, even when the buffer shows a
// return code: it is the one the request was sent with.
TEST(ManagementReplySize, AReplyWithoutItsFrameHasNoStatus) {
    MiddlewareTest::ManagementTestMachine test;
    std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", controllerWithTwoDrives());
    std::shared_ptr<ZUL::ZulControllerHandle> device = test.Open(path);
    test.machine.InjectFault(Sim::Faults::NoBytes(DriveIdentifiers, 1));
    ZUL::VyreIoctl<ZUL::GET_DRIVE_IDENTIFIERS_MGMT_IOCTL> request(device.get(), ZUL::ScopedFrameSize);
    EXPECT_NE(request.Invoke(), 0u);
    EXPECT_EQ(request.GetBytesReturned(), 0u);
    EXPECT_FALSE(request.ReplyHolds(ZUL::FrameSize));
    EXPECT_EQ(request.GetStatus(), ZUL::ZulStatusInvalidReturnCode);
    try {
        ZUL::VyreIoctl<ZUL::GET_DRIVE_IDENTIFIERS_MGMT_IOCTL> again(device.get(), ZUL::ScopedFrameSize);
        test.machine.InjectFault(Sim::Faults::NoBytes(DriveIdentifiers, 2));
        ZUL_INVOKE_OR_THROW(again, "not sent");
        FAIL() << "no exception";
    } catch (const ZUL::VyreException& e) {
        EXPECT_STREQ(e.what(), "Management reply is shorter than its frame.");
        EXPECT_EQ(e.GetCode(), ERROR_INVALID_DATA);
        EXPECT_EQ(e.GetFile(), "Middleware/ManagementReplySizeTest");
    }
}

} // namespace
