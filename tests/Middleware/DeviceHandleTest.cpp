/*
 * Checks the handle that ties an open device to a named mutex. The mutex name is derived from the
 * device path, so separate handles of one path lock each other out, and a request holds the mutex
 * while it is sent. The tests use real threads because a mutex belongs to a thread: the owner
 * could take it again without waiting. They also check that device and mutex are given up when the
 * handle goes or when its construction fails.
 */
#include "ManagementTestMachine.h"

#include "Middleware/DeviceHandle.h"
#include "Middleware/Ioctl.h"
#include "Middleware/VyreException.h"

#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using MiddlewareTest::Controller;
using MiddlewareTest::ManagementTestMachine;

// Has one component more than the other test paths, so that the name conversion meets a backslash
// inside the device name as well.
const std::string nestedPath = "\\\\?\\Global\\GlobalRoot\\Device\\Raid\\Port0";

// The name is a fixed prefix plus the converted path. Three underscores stand before the question
// mark: one ends the prefix, two come from the leading backslashes. The backslash after the first
// Global stays, since Windows reads it as the namespace separator and allows no other in a mutex
// name.
TEST(DeviceMutex, NameTurnsEveryBackslashOfThePathIntoAnUnderscore) {
    EXPECT_EQ(ZUL::DeviceHandle::MutexName(Platform::NarrowToWide(nestedPath)),
              Platform::NarrowToWide("Global\\QuarnVYRE___?_Global_GlobalRoot_Device_Raid_Port0"));
    EXPECT_EQ(ZUL::DeviceHandle::MutexName(AXO_W("")), AXO_W("Global\\QuarnVYRE_"));
}

TEST(DeviceMutex, IsCreatedUnderThatNameAndSharedByHandlesOfOnePath) {
    ManagementTestMachine test;
    test.AddSingle("rvStorE", "\\Device\\Raid\\Port0", Controller(1));
    auto first = test.Open(nestedPath);
    auto second = test.Open(nestedPath);
    // Two different handle values for one kernel object; the name is what joins them.
    EXPECT_NE(first->GetMutex(), second->GetMutex());

    ZUL::WideString expectedName =
        Platform::NarrowToWide("Global\\QuarnVYRE___?_Global_GlobalRoot_Device_Raid_Port0");
    HANDLE byName = Platform::CreateMutexW(nullptr, FALSE, expectedName.c_str());
    // This error after a successful creation means that the name already existed, so the handles
    // above did create it under exactly this name.
    EXPECT_EQ(Platform::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    Platform::CloseHandle(byName);

    // Held through the first handle, the second cannot take it from another thread.
    ASSERT_EQ(Platform::WaitForSingleObject(first->GetMutex(), 0), WAIT_OBJECT_0);
    DWORD other = 0;
    // The wait needs its own thread: on this one it would succeed at once, as a mutex can be taken
    // repeatedly by its owner.
    std::thread([&] { other = Platform::WaitForSingleObject(second->GetMutex(), 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(Platform::ReleaseMutex(first->GetMutex()));
}

// When a thread ends while owning a mutex, the next wait reports it as abandoned but still grants
// ownership. The request must accept that result as a lock gained.
TEST(DeviceMutex, AbandonedMutexIsTakenOverAndTheRequestSent) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    ZUL::WideString name = ZUL::DeviceHandle::MutexName(handle->GetDevicePath());
    std::thread([&] {
        HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, name.c_str());
        EXPECT_EQ(Platform::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        // Closing a handle does not release ownership, and the object lives on through the handle
        // opened above.
        Platform::CloseHandle(mutex);
        // Ends while holding it.
    }).join();

    ZUL::VyreIoctl<ZUL::GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL> request(handle.get());
    // Invoke tells whether the request was sent, GetStatus what the driver answered; the status 4
    // shows that the driver was reached.
    EXPECT_NE(request.Invoke(), 0u);
    EXPECT_EQ(request.GetStatus(), 4);
    EXPECT_EQ(test.machine.CountOf(Sim::ManagementKind::ControllerIdentifiers), 1u);
    test.ExpectNoViolations();
    // Released again after the request.
    DWORD other = 0;
    std::thread([&] {
        other = Platform::WaitForSingleObject(handle->GetMutex(), 0);
        // Released by the thread that took it, as otherwise it would be abandoned once more.
        Platform::ReleaseMutex(handle->GetMutex());
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
}

TEST(DeviceMutex, NameHeldByAnEventFailsWithCodeSixAndClosesTheDevice) {
    ManagementTestMachine test;
    const std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
    ZUL::WideString name = ZUL::DeviceHandle::MutexName(Platform::NarrowToWide(path));
    // The event must exist before the device is opened, so that the mutex creation meets a name
    // already used by another kind of object.
    HANDLE event = Platform::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(event, nullptr);
    try {
        test.Open(path);
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::VyreException& e) {
        EXPECT_STREQ(e.what(), "Mutex is used by an object of another type.");
        EXPECT_EQ(e.GetCode(), 6u);
        EXPECT_EQ(e.GetFile(), "Middleware/DeviceHandle");
    }
    // No handle was returned to the caller, so the failed construction itself has to close the
    // device.
    EXPECT_EQ(test.machine.OpenHandles(path), 0u);
    Platform::CloseHandle(event);
}

// Three errors have a text of their own; other codes, 0 included, get the general one.
TEST(DeviceMutex, CreationFailuresHaveTheirMessages) {
    struct Case {
        DWORD error;
        const char* message;
    };
    const Case cases[] = {
        {5, "Access denied. Insufficient privileges to obtain a mutex."},
        {6, "Mutex is used by an object of another type."},
        {161, "Bad pathname. Mutex name contains unsupported characters."},
        {8, "Unknown failure during mutex creation."},
        {0, "Unknown failure during mutex creation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_STREQ(ZUL::DeviceHandle::MutexCreationMessage(c.error), c.message);
    }
}

TEST(DeviceHandle, OwnsTheDeviceAndItsMutex) {
    ManagementTestMachine test;
    const std::string path = test.AddSingle("rvStorE", "\\Device\\RaidPort0", Controller(1));
    {
        auto handle = test.Open(path);
        EXPECT_EQ(handle->GetDevicePath(), Platform::NarrowToWide(path));
        EXPECT_EQ(handle->GetOrdinal(), 0);
        EXPECT_TRUE(handle->GetIdentifier().IsNull());
        EXPECT_EQ(test.machine.OpenHandles(path), 1u);
    }
    EXPECT_EQ(test.machine.OpenHandles(path), 0u);
    // The last handle closed, the name is free again.
    ZUL::WideString name = ZUL::DeviceHandle::MutexName(Platform::NarrowToWide(path));
    HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, name.c_str());
    // A named mutex vanishes with its last handle. Creating it anew without this error proves that
    // none was left open.
    EXPECT_NE(Platform::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    Platform::CloseHandle(mutex);
}

} // namespace
