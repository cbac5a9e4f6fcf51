/*
 * Checks how a management request is laid out, guarded and sent, and how the driver's return code
 * reaches the caller. Each test that sends or builds requests opens a SATA device on its own
 * simulated machine, then compares the machine's log of received requests and its list of
 * violations with what is expected. A request passes through three steps that must stay in order
 * and on one thread: StartInvoke takes the device's named mutex, Execute sends, and EndInvoke
 * releases. The later tests break that order one step at a time.
 */
#include "ManagementTestMachine.h"

#include "sim/Faults.h"

#include "Middleware/ControllerManagement.h"
#include "Middleware/DriveManagement.h"
#include "Middleware/GenericManagement.h"
#include "Middleware/Ioctl.h"
#include "Middleware/VyreException.h"
#include "support/TestEnvironment.h"

#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using MiddlewareTest::Controller;
using MiddlewareTest::ManagementTestMachine;
using Sim::ManagementKind::ControllerIdentifiers;
using Sim::ManagementKind::DriveIdentifiers;

using ControllerIdentifiersIoctl = ZUL::VyreIoctl<ZUL::GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL>;

// Builds the expected request by hand, so the library's own writer is not used to check itself.
// The length field counts what follows the 28-byte header: a 49-byte request stores 21 (0x15).
// Only the low 16 bits of that length are written, so the size must lie between 32 and 65563.
std::vector<std::uint8_t> frameHeader(std::uint32_t controlCode, std::uint32_t size) {
    const std::uint8_t header[32] = {
        0x1C,
        0x00,
        0x00,
        0x00, // header length 28
        'V',
        'Y',
        'R',
        'E',
        'M',
        'g',
        'm',
        't', // signature
        0x30,
        0x75,
        0x00,
        0x00, // time-out 30000
        static_cast<std::uint8_t>(controlCode),
        static_cast<std::uint8_t>(controlCode >> 8),
        static_cast<std::uint8_t>(controlCode >> 16),
        0x00,
        0x00,
        0x00,
        0x00,
        0x00, // return code
        static_cast<std::uint8_t>(size - 28),
        static_cast<std::uint8_t>((size - 28) >> 8),
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00, // the zero word
    };
    // Everything past the 32 frame bytes stays zero, which is also how a request without a scope
    // looks. A size below 32 would make the copy run past the vector.
    std::vector<std::uint8_t> bytes(size, 0);
    std::copy(std::begin(header), std::end(header), bytes.begin());
    return bytes;
}

// Reads start at 0x44000 and changes at 0x48000, and the function number is added times four.
// Function 4 as a read gives 0x44010, and function 0x17 as a change gives 0x4805C.
TEST(ManagementFrame, ControlCodesFollowTheReadAndChangeRules) {
    EXPECT_EQ(ZUL::GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL::ControlCode(), 0x44000u);
    EXPECT_EQ(ZUL::GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL::ControlCode(), 0x44004u);
    EXPECT_EQ(ZUL::GET_DRIVE_IDENTIFIERS_MGMT_IOCTL::ControlCode(), 0x44010u);
    EXPECT_EQ(ZUL::GET_ARRAY_IDENTIFIERS_MGMT_IOCTL::ControlCode(), 0x44024u);
    EXPECT_EQ(ZUL::CREATE_VOLUME_VYRE_MGMT_IOCTL::ControlCode(), 0x48000u);
    EXPECT_EQ(ZUL::RENAME_VOLUME_VYRE_MGMT_IOCTL::ControlCode(), 0x48038u);
    EXPECT_EQ(ZUL::SET_CONTROLLER_READ_PATROL_POLICY_VYRE_MGMT_IOCTL::ControlCode(), 0x4805Cu);
}

TEST(ManagementFrame, IsWrittenAsTheDriverExpectsIt) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    ZUL::GenericManagement management;
    auto request = management.InvokeGetControllerIdentifiersIoctl(handle.get());

    auto log = test.machine.LogOf(ControllerIdentifiers);
    // The query is sent twice: first at 49 bytes (the 32-byte frame, a scope byte and a 16-byte
    // identifier), then at 65, which adds room for the one identifier this machine has to report.
    ASSERT_EQ(log.size(), 2u);
    // This is the outer code given to the device call. The management code 0x44004 travels inside
    // the frame, at offset 16.
    EXPECT_EQ(log[0].ioControlCode, 0x4D008u);
    EXPECT_EQ(log[0].input, frameHeader(0x44004, 49));
    EXPECT_EQ(log[0].outputSize, 49u);
    EXPECT_EQ(log[1].input, frameHeader(0x44004, 65));
    EXPECT_EQ(log[1].outputSize, 65u);
    // A Windows mutex belongs to the thread that took it, so the send has to happen on the calling
    // thread.
    EXPECT_EQ(log[0].threadId, Platform::GetCurrentThreadId());
    test.ExpectNoViolations();
}

TEST(ManagementFrame, ScopedRequestCarriesScopeAndIdentifier) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    Sim::ManagementGuid volume = Sim::MakeManagementGuid(0x01020304);
    ZUL::GenericManagement management;
    management.InvokeGetDriveIdentifiersForVolumeIoctl(handle.get(), MiddlewareTest::ToZul(volume));

    auto log = test.machine.LogOf(DriveIdentifiers);
    ASSERT_EQ(log.size(), 1u);
    std::vector<std::uint8_t> expected = frameHeader(0x44010, 49);
    // The scope byte sits right after the frame and 3 selects a volume. The identifier follows
    // unaligned, in bytes 33 to 48.
    expected[32] = 3;
    std::copy(volume.begin(), volume.end(), expected.begin() + 33);
    EXPECT_EQ(log[0].input, expected);
    test.ExpectNoViolations();
}

TEST(ManagementFrame, ReturnCodeBecomesTheStatus) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> returnCode; // none: the driver's own answer (4 for a 49-byte query)
        std::optional<DWORD> sendError;
        std::uint32_t result;
        ZUL::zul_status status;
    };
    // A code that fits 16 bits is passed on as the status with result 1. 0x10000 must not be cut
    // to its low half, which would read as 0, success; it gives result 0xFFFFFFFF and status 5
    // instead. The failed send also leaves status 0, so the status means something only after the
    // result has been checked.
    const Case cases[] = {
        {"driver's answer", std::nullopt, std::nullopt, 1, 4},
        {"success", 0u, std::nullopt, 1, 0},
        {"largest 16-bit code", 0xFFFFu, std::nullopt, 1, 0xFFFF},
        {"code above 16 bits", 0x10000u, std::nullopt, 0xFFFFFFFFu, 5},
        {"all bits", 0xFFFFFFFFu, std::nullopt, 0xFFFFFFFFu, 5},
        {"failed send", std::nullopt, DWORD{31}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagementTestMachine test;
        if (c.returnCode) {
            test.machine.InjectFault(Sim::Faults::ReturnCode(ControllerIdentifiers, *c.returnCode, 1));
        }
        if (c.sendError) {
            test.machine.InjectFault(Sim::Faults::Win32Error(ControllerIdentifiers, *c.sendError, 1));
        }
        auto handle = test.OpenSata(Controller(1));
        ControllerIdentifiersIoctl request(handle.get());
        std::uint32_t result = request.Invoke();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(request.GetStatus(), c.status);
        if (c.sendError) {
            // The last error belongs to the thread and can be overwritten by a later platform
            // call, so keep such calls out of the lines between Invoke and this check.
            EXPECT_EQ(Platform::GetLastError(), *c.sendError);
        }
    }
}

TEST(ManagementFrame, RequestBelowItsFixedFieldsIsRefusedBeforeSending) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    const ZUL::_zul_guid scoped = MiddlewareTest::ToZul(Sim::MakeManagementGuid(7));
    struct Case {
        const char* what;
        // Only constructs the request and drops it; nothing is invoked. The lambdas refer to
        // handle and scoped by reference, so both must outlive the table.
        std::function<void()> build;
        bool refused;
    };
    // The limits come in pairs around each minimum: 31 and 32 for a request that needs just the
    // frame, 48 and 49 for one that also carries scope and identifier. Controller information
    // needs its 16-bit count as well, so 33 is one byte short.
    const Case cases[] = {
        {"caller-sized request below the frame",
         [&] { ZUL::VyreIoctl<ZUL::GET_DRIVE_INFO_VYRE_MGMT_IOCTL>(handle.get(), 31); }, true},
        {"caller-sized request of the frame alone",
         [&] { ZUL::VyreIoctl<ZUL::GET_DRIVE_INFO_VYRE_MGMT_IOCTL>(handle.get(), 32); }, false},
        {"identifier request without room for scope and identifier",
         [&] { ControllerIdentifiersIoctl(handle.get(), 48); }, true},
        {"controller information without room for the count",
         [&] { ZUL::VyreIoctl<ZUL::GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL>(handle.get(), 33); }, true},
        {"empty request", [&] { ZUL::VyreIoctl<ZUL::GET_ARRAY_INFO_VYRE_MGMT_IOCTL>(handle.get(), 0); },
         true},
        // Scoped forms need the scope byte at 32 and the identifier at 33 to 48.
        {"scoped drive information for a controller of 48 bytes",
         [&] { ZUL::GetDriveInfoForController(handle.get(), scoped, 48); }, true},
        {"scoped drive information for an array of the frame alone",
         [&] { ZUL::GetDriveInfoForArray(handle.get(), scoped, 32); }, true},
        {"scoped controller information of 48 bytes",
         [&] { ZUL::GetSingleControllerInfoIoctl(handle.get(), scoped, 48); }, true},
        {"scoped drive information of exactly scope and identifier",
         [&] { ZUL::GetDriveInfoForController(handle.get(), scoped, 49); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused) {
            try {
                c.build();
                // A non-fatal failure, so the remaining cases still run.
                ADD_FAILURE() << "no exception";
            } catch (const ZUL::VyreException& e) {
                // Refused by the size check ahead of the allocation, not by a field writer.
                EXPECT_EQ(e.GetMessageText(), "Request size is too small for the request.");
                EXPECT_EQ(e.GetFile(), "Middleware/Ioctl");
                EXPECT_EQ(e.GetCode(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
            }
        } else {
            EXPECT_NO_THROW(c.build());
        }
    }
    EXPECT_TRUE(test.machine.Log().empty());
}

// Holds a device's named mutex on another thread until released.
class MutexHolder {
public:
    explicit MutexHolder(const ZUL::WideString& name) {
        // The mutex needs a second thread because a Windows mutex is recursive: the test's own
        // thread would simply be granted it again.
        thread_ = std::thread([this, name] {
            HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, name.c_str());
            // A zero time-out never blocks, so the constructor returns even when the mutex is
            // already taken, and Held then reports false.
            DWORD taken = Platform::WaitForSingleObject(mutex, 0);
            std::unique_lock<std::mutex> guard(lock_);
            held_ = taken == WAIT_OBJECT_0;
            changed_.notify_all();
            changed_.wait(guard, [this] { return release_; });
            if (held_) {
                // Has to run on this thread, since only the owner can release the mutex.
                Platform::ReleaseMutex(mutex);
            }
            Platform::CloseHandle(mutex);
        });
        // Waits for the attempt to finish, whatever its outcome, so a test never races with the
        // thread taking the mutex.
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return held_.has_value(); });
    }
    ~MutexHolder() {
        {
            // The guard must be gone before the join: the waiting thread needs lock_ again to
            // leave its wait, and joining while holding it would deadlock.
            std::lock_guard<std::mutex> guard(lock_);
            release_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    bool Held() {
        std::lock_guard<std::mutex> guard(lock_);
        return held_.value_or(false);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    // Empty until the thread has tried, then true or false for the outcome.
    std::optional<bool> held_;
    bool release_ = false;
    std::thread thread_;
};

TEST(ManagementRequest, TimesOutWhenAnotherThreadHoldsTheMutexAndIsNotSent) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    MutexHolder holder(ZUL::DeviceHandle::MutexName(handle->GetDevicePath()));
    ASSERT_TRUE(holder.Held());

    ControllerIdentifiersIoctl request(handle.get());
    try {
        request.StartInvoke();
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::VyreException& e) {
        EXPECT_EQ(e.GetCode(), static_cast<std::uint32_t>(ERROR_TIMEOUT));
        EXPECT_EQ(e.GetFile(), "Middleware/Ioctl");
        EXPECT_NE(e.GetMessageText().find("\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0"), std::string::npos);
    }
    // Exactly one wait ran out, after the full 30 seconds, and the empty log below shows that
    // nothing was sent after it.
    EXPECT_EQ(TestSupport::Clock().TimedOutWaits(), std::vector<DWORD>{30000});
    EXPECT_TRUE(test.machine.Log().empty());
}

TEST(ManagementRequest, ReleaseWithoutTheMutexThrowsWithThePath) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    ControllerIdentifiersIoctl request(handle.get());
    try {
        // No StartInvoke came before, so this thread does not own the mutex.
        request.EndInvoke();
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::VyreException& e) {
        EXPECT_EQ(e.GetMessageText(),
                  "Unable to release mutex for device: \\\\?\\Global\\GlobalRoot\\Device\\RaidPort0");
        EXPECT_EQ(e.GetCode(), static_cast<std::uint32_t>(ERROR_NOT_OWNER));
    }
}

TEST(ManagementRequest, SendWithoutTheMutexIsReportedByTheDriver) {
    ManagementTestMachine test;
    auto handle = test.OpenSata(Controller(1));
    ControllerIdentifiersIoctl request(handle.get());
    // Execute does not take the mutex itself. The simulated driver notices, records one violation,
    // and the send counts as failed.
    EXPECT_EQ(request.Execute(), 0u);
    ASSERT_EQ(test.machine.Violations().size(), 1u);
    EXPECT_NE(test.machine.Violations()[0].find("mutex"), std::string::npos);
}

} // namespace
