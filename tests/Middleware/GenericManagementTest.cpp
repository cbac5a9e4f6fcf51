#include "ManagementTestMachine.h"

#include "sim/Faults.h"

#include "Middleware/GenericManagement.h"
#include "Middleware/VyreException.h"

#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <typeinfo>

namespace {

using MiddlewareTest::Controller;
using MiddlewareTest::ManagementTestMachine;
using MiddlewareTest::ToZul;
using Sim::ManagementKind::ControllerIdentifiers;
using Sim::ManagementKind::DriveIdentifiers;

std::vector<ZUL::_zul_guid> zulList(const std::vector<Sim::ManagementGuid>& guids) {
    std::vector<ZUL::_zul_guid> list;
    for (const auto& guid : guids) {
        list.push_back(ToZul(guid));
    }
    return list;
}

Sim::ManagementController withDrives(std::uint32_t number, std::vector<Sim::ManagementGuid> drives) {
    Sim::ManagementController controller = Controller(number);
    controller.drives.assign(drives.begin(), drives.end());
    return controller;
}

TEST(ControllerIdentifiers, SingleControllerDeviceReportsItsOwn) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(7));
    ZUL::GenericManagement management;
    EXPECT_EQ(management.GetControllerIdentifiers(handle.get()), zulList({Sim::MakeManagementGuid(7)}));
    EXPECT_EQ(test.machine.CountOf(ControllerIdentifiers), 2u);
    test.ExpectNoViolations();
}

// With the order 3, 1, 2 a sorted list would fail, and opening paths[1] shows that the answer
// covers all the driver's controllers, in the driver's order.
TEST(ControllerIdentifiers, MultiControllerDriverReportsAllInItsOrder) {
    ManagementTestMachine test;
    auto paths = test.AddMulti("rvVYRE", "\\Device\\Vyre", {Controller(3), Controller(1), Controller(2)});
    auto handle = test.Open(paths[1]);
    ZUL::GenericManagement management;
    EXPECT_EQ(management.GetControllerIdentifiers(handle.get()),
              zulList({Sim::MakeManagementGuid(3), Sim::MakeManagementGuid(1), Sim::MakeManagementGuid(2)}));
    auto log = test.machine.LogOf(ControllerIdentifiers);
    ASSERT_EQ(log.size(), 2u);
    // The count of 3 from the first reply sizes the second request at 97 bytes.
    EXPECT_EQ(log[1].outputSize, 49u + 16u * 3u);
    test.ExpectNoViolations();
}

TEST(DriveIdentifiers, AreReadFromTheSecondReply) {
    ManagementTestMachine test;
    std::vector<Sim::ManagementGuid> drives = {Sim::MakeManagementGuid(0x100),
                                               Sim::MakeManagementGuid(0x101)};
    auto handle = test.OpenSata(withDrives(1, drives));
    ZUL::GenericManagement management;
    EXPECT_EQ(management.GetDriveIdentifiers(handle.get()), zulList(drives));
    test.ExpectNoViolations();
}

// A drive count of 0 is a valid answer, unlike a controller count of 0, which throws. The second
// call is still made, with 49 + 16 * 0 bytes.
TEST(DriveIdentifiers, ZeroCountGivesAnEmptyListFromA49ByteSecondCall) {
    ManagementTestMachine test;
    // The arguments are the kind, the call to alter, the count to report and the return code. Here
    // call 1 reports 0 drives with code 4, the normal answer to a 49-byte query.
    test.machine.InjectFault(Sim::ManagementCountFault(DriveIdentifiers, 1, 0, 4));
    auto handle = test.OpenSata(Controller(1));
    ZUL::GenericManagement management;
    EXPECT_TRUE(management.GetDriveIdentifiers(handle.get()).empty());
    auto log = test.machine.LogOf(DriveIdentifiers);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].outputSize, 49u);
}

// A count of 65535 gives 16 * 65535 + 49 = 1048609 bytes, so the size has to be computed in more
// than 16 bits.
TEST(DriveIdentifiers, LargestCountSizesTheSecondRequestFor65535) {
    ManagementTestMachine test;
    test.machine.InjectFault(Sim::ManagementCountFault(DriveIdentifiers, 1, 0xFFFF, 4));
    auto handle = test.OpenSata(Controller(1));
    ZUL::GenericManagement management;
    auto request = management.InvokeGetDriveIdentifiersIoctl(handle.get());
    EXPECT_EQ(request->GetSize(), 16u * 65535u + 49u);
    EXPECT_EQ(test.machine.LogOf(DriveIdentifiers).at(1).outputSize, 16u * 65535u + 49u);
    EXPECT_EQ(request->GetStatus(), 0);
}

struct ProtocolCase {
    const char* what;
    bool controllers; // else drives
    std::vector<Sim::Fault> faults;
    bool nullSecond = false; // the driver's second identifier is null
    // True where a driver return code is at fault, which calls for a ZulException; false for
    // failed sends, a zero count and null identifiers, which give a plain VyreException.
    bool zulException;
    std::string message;
    std::optional<std::uint32_t> code; // none: the last error, whatever it was
};

std::vector<ProtocolCase> protocolCases() {
    const std::string c = ControllerIdentifiers;
    const std::string d = DriveIdentifiers;
    return {
        {"controllers: first call answered with status 0",
         true,
         {Sim::Faults::ReturnCode(c, 0, 1)},
         false,
         true,
         "Expected retrieving controller identifiers to fail on the first try due to data length being "
         "invalid. "
         "Other status was returned.",
         0u},
        {"drives: first call answered with status 0",
         false,
         {Sim::Faults::ReturnCode(d, 0, 1)},
         false,
         true,
         "Expected retrieving drive identifiers to fail on the first try due to data length being invalid. "
         "Other "
         "status was returned.",
         0u},
        {"controllers: first call with another status",
         true,
         {Sim::Faults::ReturnCode(c, 6, 1)},
         false,
         true,
         "Expected retrieving controller identifiers to fail on the first try due to data length being "
         "invalid. "
         "Other status was returned.",
         6u},
        {"controllers: count of 0",
         true,
         {Sim::ManagementCountFault(c, 1, 0, 4)},
         false,
         false,
         "Zero controller identifiers count retrieved. Expected at least one.",
         std::nullopt},
        {"controllers: second reply without identifiers",
         true,
         {Sim::ManagementCountFault(c, 2, 0, 0)},
         false,
         false,
         "Zero controller identifiers count retrieved. Expected at least one.",
         std::nullopt},
        {"controllers: first call not sent",
         true,
         {Sim::Faults::Win32Error(c, 31, 1)},
         false,
         false,
         "Unable to retrieve controller identifiers. IOCTL was unsuccessful.",
         31u},
        {"drives: second call not sent",
         false,
         {Sim::Faults::Win32Error(d, 21, 2)},
         false,
         false,
         "Unable to retrieve drive identifiers. IOCTL was unsuccessful.",
         21u},
        {"controllers: second status not 0",
         true,
         {Sim::Faults::ReturnCode(c, 7, 2)},
         false,
         true,
         "Unable to retrieve controller identifiers. IOCTL completed with error.",
         7u},
        {"drives: second status not 0 with identifiers present",
         false,
         {Sim::Faults::ReturnCode(d, 264, 2)},
         false,
         true,
         "Unable to retrieve drive identifiers. IOCTL completed with error.",
         264u},
        {"controllers: second return code above 16 bits",
         true,
         {Sim::Faults::ReturnCode(c, 0x10000, 2)},
         false,
         true,
         "Unable to retrieve controller identifiers. IOCTL completed with error.",
         5u},
        {"controllers: a null identifier",
         true,
         {},
         true,
         false,
         "Empty controller identifier retrieved",
         std::nullopt},
        {"drives: a null identifier",
         false,
         {},
         true,
         false,
         "Empty drive identifier retrieved",
         std::nullopt},
    };
}

TEST(IdentifierProtocol, FailuresThrowTheirExceptions) {
    for (const ProtocolCase& c : protocolCases()) {
        SCOPED_TRACE(c.what);
        ManagementTestMachine test;
        Sim::ManagementGuid second = c.nullSecond ? Sim::ManagementGuid{} : Sim::MakeManagementGuid(2);
        std::vector<Sim::ManagementGuid> three = {Sim::MakeManagementGuid(1), second,
                                                  Sim::MakeManagementGuid(3)};
        if (c.controllers) {
            std::vector<Sim::ManagementController> controllers(3);
            for (std::size_t i = 0; i < 3; ++i) {
                controllers[i].identifier = three[i];
            }
            test.AddMulti("rvVYRE", "\\Device\\Vyre", controllers);
        } else {
            test.AddSingle("rvStorE", "\\Device\\Vyre0", withDrives(1, three));
        }
        for (const Sim::Fault& fault : c.faults) {
            test.machine.InjectFault(fault);
        }
        auto handle = test.Open("\\\\?\\Global\\GlobalRoot\\Device\\Vyre0");
        ZUL::GenericManagement management;
        try {
            if (c.controllers) {
                management.GetControllerIdentifiers(handle.get());
            } else {
                management.GetDriveIdentifiers(handle.get());
            }
            ADD_FAILURE() << "no exception";
        } catch (const ZUL::VyreException& e) {
            bool isZul = dynamic_cast<const ZUL::ZulException*>(&e) != nullptr;
            EXPECT_EQ(isZul, c.zulException);
            EXPECT_EQ(e.GetMessageText(), c.message);
            if (c.code) {
                EXPECT_EQ(e.GetCode(), *c.code);
            }
            EXPECT_EQ(e.GetFile(), "Middleware/GenericManagement");
            EXPECT_NE(e.GetLine(), 0u);
            EXPECT_FALSE(e.GetFunction().empty());
        }
        test.ExpectNoViolations();
    }
}

// The first reply truthfully reports 1, giving a buffer of 49 + 16 = 65 bytes. Believing the 5 in
// the second reply would read four identifiers, or 64 bytes, too many, so the list has to stop at
// the one that fits.
TEST(IdentifierProtocol, SecondCountBeyondItsBufferIsCutToWhatTheBufferHolds) {
    ManagementTestMachine test;
    // The second reply claims 5 identifiers in a buffer that holds one.
    test.machine.InjectFault(Sim::ManagementCountFault(ControllerIdentifiers, 2, 5, 0));
    auto handle = test.OpenSata(Controller(9));
    ZUL::GenericManagement management;
    EXPECT_EQ(management.GetControllerIdentifiers(handle.get()), zulList({Sim::MakeManagementGuid(9)}));
}

// Call 1 reports 3, so the second request is 49 + 16 * 3 = 97 bytes, but the second reply reports
// the real 1. Using the first count would add two entries the driver never supplied.
TEST(IdentifierProtocol, CountThatShrinksBetweenTheCallsIsReadFromTheSecondReply) {
    ManagementTestMachine test;
    test.machine.InjectFault(Sim::ManagementCountFault(ControllerIdentifiers, 1, 3, 4));
    auto handle = test.OpenSata(Controller(9));
    ZUL::GenericManagement management;
    EXPECT_EQ(management.GetControllerIdentifiers(handle.get()), zulList({Sim::MakeManagementGuid(9)}));
    EXPECT_EQ(test.machine.LogOf(ControllerIdentifiers).at(1).outputSize, 97u);
    test.ExpectNoViolations();
}

TEST(IdentifierProtocol, EveryKindHasItsTwoCallForm) {
    ManagementTestMachine test;
    Sim::ManagementController controller = withDrives(1, {Sim::MakeManagementGuid(10)});
    controller.volumes = {Sim::MakeManagementGuid(20), Sim::MakeManagementGuid(21)};
    controller.arrays = {Sim::MakeManagementGuid(30), Sim::MakeManagementGuid(31),
                         Sim::MakeManagementGuid(32)};
    auto handle = test.OpenSata(controller);
    ZUL::GenericManagement management;
    struct Case {
        const char* kind;
        std::function<std::pair<std::uint32_t, ZUL::zul_status>()> send;
        std::uint32_t size;
    };
    auto summary = [](const auto& request) {
        return std::make_pair(request->GetSize(), request->GetStatus());
    };
    const Case cases[] = {
        {"management.drive-identifiers",
         [&] { return summary(management.InvokeGetDriveIdentifiersIoctl(handle.get())); }, 65},
        {"management.volume-identifiers",
         [&] { return summary(management.InvokeGetVolumeIdentifiersIoctl(handle.get())); }, 81},
        {"management.array-identifiers",
         [&] { return summary(management.InvokeGetArrayIdentifiersIoctl(handle.get())); }, 97},
        {"management.controller-identifiers",
         [&] { return summary(management.InvokeGetControllerIdentifiersIoctl(handle.get())); }, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto [size, status] = c.send();
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(test.machine.CountOf(c.kind), 2u);
    }
    test.ExpectNoViolations();
}

TEST(IdentifierProtocol, ScopedFormsAreOneCallWithScopeAndIdentifier) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    ZUL::GenericManagement management;
    ZUL::_zul_guid object = ToZul(Sim::MakeManagementGuid(0xABCD));
    struct Case {
        const char* kind;
        std::function<void()> send;
        std::uint8_t scope;
    };
    const Case cases[] = {
        {"management.drive-identifiers",
         [&] { management.InvokeGetDriveIdentifiersForVolumeIoctl(handle.get(), object); }, 3},
        {"management.drive-identifiers",
         [&] { management.InvokeGetDriveIdentifiersForArrayIoctl(handle.get(), object); }, 2},
        {"management.drive-identifiers",
         [&] { management.InvokeGetDriveIdentifiersForControllerIoctl(handle.get(), object); }, 1},
        {"management.volume-identifiers",
         [&] { management.InvokeGetVolumeIdentifiersForArrayIoctl(handle.get(), object); }, 2},
        {"management.volume-identifiers",
         [&] { management.InvokeGetVolumeIdentifiersForControllerIoctl(handle.get(), object); }, 1},
        {"management.array-identifiers",
         [&] { management.InvokeGetArrayIdentifiersForControllerIoctl(handle.get(), object); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " scope " + std::to_string(c.scope));
        test.machine.ClearLog();
        c.send();
        auto log = test.machine.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, c.kind);
        ASSERT_EQ(log[0].input.size(), 49u);
        EXPECT_EQ(log[0].input[32], c.scope);
        EXPECT_EQ(ZUL::_zul_guid::FromBytes(log[0].input.data() + 33), object);
    }
    test.ExpectNoViolations();
}

TEST(IdentifierProtocol, ScopedFormNotSentThrows) {
    ManagementTestMachine test;
    test.machine.InjectFault(Sim::Faults::Win32Error(DriveIdentifiers, 1167, 1));
    auto handle = test.OpenSata(Controller(1));
    ZUL::GenericManagement management;
    try {
        management.InvokeGetDriveIdentifiersForControllerIoctl(handle.get(),
                                                               ToZul(Sim::MakeManagementGuid(1)));
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::ZulException&) {
        ADD_FAILURE() << "a request not sent is not a driver status";
    } catch (const ZUL::VyreException& e) {
        EXPECT_EQ(e.GetCode(), 1167u);
    }
}

} // namespace
