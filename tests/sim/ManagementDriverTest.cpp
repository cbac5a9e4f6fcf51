/*
 * Sends raw management frames to a simulated RAID controller and checks both the replies and the
 * violations that the machine records. A test builds a well-formed frame, may spoil one part of
 * it, and passes the same buffer as input and output, so the reply overwrites the request. The
 * thread that sends must hold the mutex named after the device; the test object takes it around
 * the call or leaves that to the test. A request that breaks the protocol makes the call fail and
 * adds a text to the violation list, while a reply without enough room succeeds and reports this
 * in the frame's status.
 */
#include "sim/ManagementDevices.h"
#include "support/TestEnvironment.h"

#include "platform/SetupDevices.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const std::string devicePath = "\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0";
// The name is built from the device path with each backslash turned into an underscore, behind a
// fixed prefix. It has to match what the driver derives from its own path, or the driver would
// look at another mutex.
const char mutexName[] = "Global\\QuarnVYRE___?_Global_GlobalRoot_Device_RaidPort0";

// Writes the lowest byte first whatever the byte order of the host. The caller must leave room for
// four bytes from the offset on, as nothing is checked here.
void put32(std::vector<std::uint8_t>& frame, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        frame[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A well-formed management frame of the given code and size.
std::vector<std::uint8_t> frame(std::uint32_t controlCode, std::uint32_t size) {
    // The size must be at least 28, the length of the header. Zero filling matters: the status at
    // 20 and the unused payload bytes have to be zero in a request.
    std::vector<std::uint8_t> bytes(size, 0);
    put32(bytes, 0, 28);
    const char signature[] = "VYREMgmt";
    std::copy(signature, signature + 8, bytes.begin() + 4);
    put32(bytes, 12, 30000);
    put32(bytes, 16, controlCode);
    // The payload length leaves out the header, so a frame of 49 bytes states 21.
    put32(bytes, 24, size - 28);
    return bytes;
}

// This is a plain object and not a test fixture, so a test can create a new one for each case and
// start with an empty violation list. The machine is declared before the object that installs it
// and is therefore destroyed after it.
struct DriverTest {
    Sim::SimMachine machine;
    Sim::ScopedMachine installed{machine};
    HANDLE device = nullptr;
    HANDLE mutex = nullptr;

    DriverTest() {
        Sim::ManagementController controller;
        controller.identifier = Sim::MakeManagementGuid(1);
        controller.drives = {Sim::MakeManagementGuid(2)};
        Sim::AddManagementDevice(machine, Sim::ManagementNode("rvStorE", "\\Device\\RaidPort0"),
                                 Sim::SingleControllerDevice(controller));
        Platform::WideString path = Platform::NarrowToWide(devicePath);
        device = Platform::CreateFile2(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, nullptr);
        // The mutex is created without an owner, so each test decides whether and by whom it is
        // held.
        mutex = Platform::CreateMutexW(nullptr, FALSE, Platform::NarrowToWide(mutexName).c_str());
    }
    ~DriverTest() {
        Platform::CloseHandle(mutex);
        Platform::CloseDevice(device);
    }

    // Sends the frame with the device's mutex held by the calling thread.
    bool Send(std::vector<std::uint8_t>& bytes, DWORD outputSize = 0) {
        // A wait of zero expects the mutex to be free at once, so a mutex left held by another
        // thread shows up here instead of blocking the test.
        EXPECT_EQ(Platform::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        bool sent = SendUnlocked(bytes, outputSize);
        Platform::ReleaseMutex(mutex);
        return sent;
    }
    bool SendUnlocked(std::vector<std::uint8_t>& bytes, DWORD outputSize = 0) {
        DWORD returned = 0;
        auto size = static_cast<DWORD>(bytes.size());
        // An output size of 0 means the same size as the input. Another value is passed just to
        // provoke the complaint about differing sizes.
        return Platform::DeviceIoControl(device, 0x4D008, bytes.data(), size, bytes.data(),
                                         outputSize != 0 ? outputSize : size, &returned, nullptr) != FALSE;
    }
};

TEST(ManagementDriver, AnswersTheTwoCallsOfAnIdentifierQuery) {
    DriverTest test;
    // 49 bytes have no room for the list, yet the reply still gives the count. The caller uses it
    // to size the second call: one identifier adds 16 bytes, which makes 65. The list begins at
    // 34, after the two-byte count at 32.
    auto first = frame(0x44010, 49);
    ASSERT_TRUE(test.Send(first));
    EXPECT_EQ(first[20], 4); // no room
    EXPECT_EQ(first[32], 1); // count
    auto second = frame(0x44010, 65);
    ASSERT_TRUE(test.Send(second));
    EXPECT_EQ(second[20], 0);
    EXPECT_EQ(second[32], 1);
    Sim::ManagementGuid drive = Sim::MakeManagementGuid(2);
    EXPECT_TRUE(std::equal(drive.begin(), drive.end(), second.begin() + 34));
    EXPECT_TRUE(test.machine.Violations().empty());
}

TEST(ManagementDriver, ReportsEveryMalformedFrame) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        std::uint32_t size;
        DWORD outputSize;
        const char* violation; // part of the expected text
    };
    const Case cases[] = {
        {"header length", [](auto& f) { put32(f, 0, 24); }, 49, 0, "header length"},
        {"time-out", [](auto& f) { put32(f, 12, 500); }, 49, 0, "time-out"},
        {"return code set when sent", [](auto& f) { put32(f, 20, 1); }, 49, 0, "return code"},
        {"length", [](auto& f) { put32(f, 24, 49); }, 49, 0, "size minus 28"},
        {"zero word", [](auto& f) { f[28] = 1; }, 49, 0, "word at 28"},
        {"output size", [](auto&) {}, 49, 48, "sizes differ"},
        {"identifier list size", [](auto&) {}, 50, 0, "does not fit"},
        {"capabilities size", [](auto& f) { put32(f, 16, 0x44008); }, 72, 0, "does not fit"},
        {"scope not allowed for the kind",
         [](auto& f) {
             // Byte 33 makes the identifier nonzero, so the complaint must concern the scope and
             // not a null identifier.
             f[32] = 4;
             f[33] = 1;
         },
         49, 0, "scope byte"},
        {"scope byte upper bits",
         [](auto& f) {
             // The low bits of 0x09 look like scope 1, which takes an identifier. The extra bit 3
             // must still be noticed, so the driver may not simply mask it away.
             f[32] = 0x09;
             f[33] = 1;
         },
         49, 0, "scope byte"},
        {"scoped form without identifier", [](auto& f) { f[32] = 1; }, 49, 0, "null identifier"},
        {"unscoped list with a payload byte", [](auto& f) { f[40] = 1; }, 49, 0, "nonzero payload"},
        {"unknown control code", [](auto& f) { put32(f, 16, 0x44028); }, 49, 0, "unknown management"},
        // A frame without "VYREMgmt" is no management request at all.
        {"signature", [](auto& f) { f[11] = 'T'; }, 49, 0, "no driver interface serves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case makes the count of exactly one violation meaningful.
        DriverTest test;
        auto bytes = frame(0x44010, c.size);
        c.spoil(bytes);
        EXPECT_FALSE(test.Send(bytes, c.outputSize));
        auto violations = test.machine.Violations();
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_NE(violations[0].find(c.violation), std::string::npos) << violations[0];
    }
}

TEST(ManagementDriver, RequiresTheCallingThreadToHoldTheDeviceMutex) {
    DriverTest test;
    auto unlocked = frame(0x44004, 49);
    EXPECT_FALSE(test.SendUnlocked(unlocked));

    // Held by another thread.
    std::atomic<int> step{0};
    std::thread holder([&] {
        // Creating a mutex under an existing name opens that same mutex, so this handle competes
        // with the one in the test object.
        HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, Platform::NarrowToWide(mutexName).c_str());
        Platform::WaitForSingleObject(mutex, 0);
        step = 1;
        while (step != 2) {
            std::this_thread::yield();
        }
        Platform::ReleaseMutex(mutex);
        Platform::CloseHandle(mutex);
    });
    while (step != 1) {
        std::this_thread::yield();
    }
    auto other = frame(0x44004, 49);
    EXPECT_FALSE(test.SendUnlocked(other));
    step = 2;
    // Joining makes sure that the mutex has been released before this thread asks for it below
    // with a wait of zero.
    holder.join();

    auto violations = test.machine.Violations();
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_NE(violations[0].find("mutex is not held"), std::string::npos) << violations[0];
    EXPECT_NE(violations[1].find("does not hold"), std::string::npos) << violations[1];

    // Held by the caller, it is still held after the request.
    ASSERT_EQ(Platform::WaitForSingleObject(test.mutex, 0), WAIT_OBJECT_0);
    auto held = frame(0x44004, 49);
    EXPECT_TRUE(test.SendUnlocked(held));
    DWORD probe = 0;
    // The probe runs on another thread because a mutex can be taken again by its owner, and a wait
    // on this thread would succeed either way. The time-out shows that the driver did not release
    // the caller's mutex.
    std::thread([&] { probe = Platform::WaitForSingleObject(test.mutex, 0); }).join();
    EXPECT_EQ(probe, WAIT_TIMEOUT);
    Platform::ReleaseMutex(test.mutex);
}

} // namespace
