// The request framework: one-shot invoke, send results, the owner-thread lock,
// worker failures and the dispatch to device entries.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpPortDeviceMap.h"
#include "ioctl/CIoctlMpUnlock.h"
#include "ioctl/CIoctlRaidGetVersion.h"
#include "support/TestEnvironment.h"

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace IoctlTest;
using Error = CConsolidatedError;
namespace Kinds = Sim::MiniportKinds;

using FrameworkTest = SataMachineTest;

// A new request already holds an error as its status, so reading it too early cannot be mistaken
// for success. Verify answers with a different code, the one for a send that did not succeed.
TEST_F(FrameworkTest, NewRequestIsNotInvoked) {
    CIoctlMpGetAhciInfo request(entry_);
    ExpectError(request.GetStatus(), 4, 0xA003012E);
    EXPECT_EQ(request.GetStatus().ErrorCodeStringText(), "IOCTL Error: IOCTL not invoked.");
    EXPECT_FALSE(request.IsPerformed());
    EXPECT_EQ(request.GetDispatchMode(), 1u);
    // Verifying before any send reports the failed call.
    ExpectError(request.Verify(), 4, 0xA0030132);
}

TEST_F(FrameworkTest, SecondInvokeAfterVerifiedSendIsRefusedUntilReset) {
    CIoctlMpGetAhciInfo request(entry_);
    ExpectSuccess(request.Invoke());
    ExpectSuccess(request.Verify());
    // Once verified, the request holds on to its reply: neither a new send nor a new output buffer
    // is allowed, and the driver still counts one request.
    ExpectError(request.Invoke(), 4, 0xA003012F, "CIoctl::Invoke");
    ExpectError(request.AllocateOutputBuffer(), 4, 0xA003012F, "CIoctl::AllocateOutputBuffer");
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 1u);

    // Reset drops both buffers, the byte count and the status, which puts the request back to its
    // not-invoked state and allows the second send.
    ExpectSuccess(request.Reset());
    EXPECT_FALSE(request.IsPerformed());
    EXPECT_EQ(request.GetBytesReturned(), 0u);
    EXPECT_EQ(request.GetInBuffer(), nullptr);
    EXPECT_EQ(request.GetOutBuffer(), nullptr);
    ExpectError(request.GetStatus(), 4, 0xA003012E);
    ExpectSuccess(request.Invoke());
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 2u);
}

TEST_F(FrameworkTest, SendFailuresAreMappedFromTheLastError) {
    const char* const sendFailed = "Error calling DeviceIoControl() in CIoctl::_realInvoke";
    struct SendCase {
        DWORD lastError;
        DWORD type;
        DWORD code;
        const char* message;
        std::string debug;
        DWORD win32Error;
    } cases[] = {
        {170, 4, 0xA00000AA, "Driver is Busy enumerating hardware", "", 0},
        {997, 4, 0xA0030131, "", "", 0},
        {5, 1, 0x20000001, "", sendFailed, 5},
        {31, 1, 0x20000001, "", sendFailed, 31},
        // A failure without an error number is a failure all the same.
        {0, 1, 0x20000001, "", std::string(sendFailed) + "\nDeviceIoControl() failed with last error 0",
         ERROR_INVALID_FUNCTION},
    };
    for (const SendCase& send : cases) {
        SCOPED_TRACE(send.lastError);
        machine_.ClearFaults();
        machine_.InjectFault(Sim::Faults::Win32Error(Kinds::PORT_MAP, send.lastError));
        CIoctlMpGetPortDeviceMap request(entry_, 0);
        request.SetAutoVerify(true);
        CConsolidatedError error = request.Invoke();
        ExpectError(error, send.type, send.code, send.message);
        EXPECT_EQ(error.DebugInformationText(), send.debug);
        EXPECT_EQ(error.GetWin32Error(), send.win32Error);
        ExpectError(request.GetStatus(), send.type, send.code, send.message);
        ExpectError(request.Verify(), 4, 0xA0030132);
        EXPECT_FALSE(request.IsPerformed());
        EXPECT_THROW(request.GetPortDeviceMap(), CConsolidatedError);
    }
}

// A busy answer does not mark the request as performed, so it needs no Reset before the next try.
// The driver counts both sends, the refused one and the good one.
TEST_F(FrameworkTest, BusyRequestCanBeInvokedAgainAtOnce) {
    machine_.InjectFault(Sim::Faults::Busy(Kinds::AHCI_INFO, 1));
    CIoctlMpGetAhciInfo request(entry_);
    CConsolidatedError busy = request.Invoke();
    EXPECT_TRUE(Error::IsBusy(busy));
    ExpectSuccess(request.Invoke());
    ExpectSuccess(request.Verify());
    // The status tells of the last send only.
    EXPECT_EQ(request.GetStatus().ErrorMessageText(), "");
    EXPECT_EQ(request.GetStatus().ErrorCodeStringText(), "No Error");
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 2u);
}

TEST_F(FrameworkTest, InputTooSmallForTheStructureFailsBeforeSending) {
    CIoctlMpGetSetCapabilities request(entry_, 0, 51, 0, 100, 20);
    CConsolidatedError error = request.Invoke();
    ExpectError(error, 4, 0xA0030137,
                "InBufferSize is too small, must be >= sizeof(GET_SET_CAPABILITIES) "
                "CIoctlMpGetSetCapabilities::_realFormatInputBuffer");
    EXPECT_EQ(error.DebugInformationText(),
              "InBufferSize = 51\n, sizeof(GET_SET_CAPABILITIES)= 52\n"
              "real_FormatInputBuffer() returned an error in CIoctl::_realInvoke");
    EXPECT_EQ(machine_.Log().size(), 0u);
}

// Walks through the buffer calls one by one, without a send at first, then shows that Invoke works
// after both buffers were released.
TEST_F(FrameworkTest, PublicBuffersOperationsBuildAndReleaseBuffers) {
    CIoctlMpGetAhciInfo request(entry_);
    ExpectSuccess(request.FormatInputBuffer());
    ASSERT_NE(request.GetInBuffer(), nullptr);
    EXPECT_EQ(Platform::ReadLe32(request.GetInBuffer() + 36), 100u);
    ExpectSuccess(request.AllocateOutputBuffer());
    ASSERT_NE(request.GetOutBuffer(), nullptr);
    ExpectSuccess(request.FreeInputBuffer());
    ExpectSuccess(request.FreeOutputBuffer());
    EXPECT_EQ(request.GetInBuffer(), nullptr);
    EXPECT_EQ(request.GetOutBuffer(), nullptr);
    // Ending a request that was not sent is accepted and does no harm to the Invoke that follows.
    ExpectSuccess(request.EndInvoke());
    // Invoke builds what is missing.
    ExpectSuccess(request.Invoke());
    ExpectSuccess(request.Verify());
    // Freeing the reply makes the request sendable again.
    ExpectSuccess(request.FreeOutputBuffer());
    EXPECT_FALSE(request.IsPerformed());
    ExpectSuccess(request.Invoke());
}

// Lock misuse throws a newly allocated error.
void expectThrownError(const std::function<void()>& misuse, DWORD code) {
    // The error is thrown as a pointer, so the handler must catch a pointer and delete it. An
    // error thrown by value would pass this handler.
    try {
        misuse();
        ADD_FAILURE() << "no exception";
    } catch (CConsolidatedError* error) {
        ExpectError(*error, 4, code);
        delete error;
    }
}

TEST_F(FrameworkTest, LockByItsOwnerAndUnlockByAnotherThreadThrow) {
    // No device is needed, since the test uses the lock and sends nothing.
    CIoctl request(nullptr, 0x222000, 0, 0, 0);
    ASSERT_TRUE(request.Lock());
    // The lock is not recursive: a second Lock by the owner throws instead of returning false or
    // waiting.
    expectThrownError([&] { request.Lock(); }, 0xA0030136);
    // The check runs inside the thread's own function because an exception that leaves a thread
    // function ends the program.
    std::thread other([&] { expectThrownError([&] { request.Unlock(); }, 0xA0030135); });
    other.join();
    // Unlock returns the id of the thread that held the lock, and the owner then reads 0, meaning
    // free.
    EXPECT_EQ(request.Unlock(), Platform::GetCurrentThreadId());
    EXPECT_EQ(request.GetOwnerThread(), 0u);
    // Unlocking a free request is misuse too.
    expectThrownError([&] { request.Unlock(); }, 0xA0030135);
}

// Holds a request's lock on another thread for as long as it lives.
class LockHolder {
public:
    // The lock belongs to a thread, so the same thread has to take it and give it back. The
    // constructor waits for the result of Lock, and the lock is therefore held by the time it
    // returns.
    explicit LockHolder(CIoctl& request)
        : thread_([&request, this] {
              taken_.set_value(request.Lock());
              release_.get_future().wait();
              request.Unlock();
          }) {
        EXPECT_TRUE(taken_.get_future().get());
    }
    ~LockHolder() {
        // The signal must come before the join; otherwise the thread would go on waiting for it
        // and the join would not end.
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<bool> taken_;
    std::promise<void> release_;
    // Declared last so that both promises exist before the thread starts to use them.
    std::thread thread_;
};

// Each public operation takes the lock first. While another thread holds it, the operation sleeps
// 100 times for 100 ms, 10,000 ms in all, and then returns the timeout error with its own name as
// the message.
TEST_F(FrameworkTest, LockHeldElsewhereTimesOutAfterExactlyOneHundredTries) {
    CIoctlMpGetAhciInfo request(entry_);
    LockHolder holder(request);
    const struct {
        const char* name;
        std::function<CConsolidatedError()> call;
    } operations[] = {
        {"CIoctl::FormatInputBuffer", [&] { return request.FormatInputBuffer(); }},
        {"CIoctl::FreeInputBuffer", [&] { return request.FreeInputBuffer(); }},
        {"CIoctl::AllocateOutputBuffer", [&] { return request.AllocateOutputBuffer(); }},
        {"CIoctl::FreeOutputBuffer", [&] { return request.FreeOutputBuffer(); }},
        {"CIoctl::Invoke", [&] { return request.Invoke(); }},
        {"CIoctl::Verify", [&] { return request.Verify(); }},
        {"CIoctl::Reset", [&] { return request.Reset(); }},
        {"CIoctl::EndInvoke", [&] { return request.EndInvoke(); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        // The clock's list keeps growing across the operations, so each one is judged by the
        // sleeps added after this count.
        std::size_t before = TestSupport::Clock().SleepCount();
        ExpectError(operation.call(), 4, 0xA0030134, operation.name);
        std::vector<DWORD> sleeps = TestSupport::Clock().Sleeps();
        ASSERT_EQ(sleeps.size() - before, 100u);
        for (std::size_t index = before; index < sleeps.size(); ++index) {
            EXPECT_EQ(sleeps[index], 100u);
        }
    }
    // The getter returns data, not an error object, so it reports the timeout by throwing. This
    // error is thrown by value, unlike the pointer thrown for lock misuse.
    try {
        request.GetAhciInfo();
        FAIL() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA0030134, "CIoctlMpGetAhciInfo::GetAhciInfo");
    }
    EXPECT_EQ(machine_.Log().size(), 0u);
}

// After a successful Verify the AHCI getter hands out the reply at once, so a lock held elsewhere
// does not delay it. The unlock status getter verifies again on each call, needs the lock for that
// and runs into the timeout.
TEST_F(FrameworkTest, VerifiedGetterNeedsNoLockButTheUnlockStatusAlwaysVerifies) {
    CIoctlMpGetAhciInfo ahci(entry_);
    CIoctlMpDiskUnlock unlock(entry_, 0, 0);
    // A password must be set, or Invoke would fail while formatting the input.
    unlock.ValueToSet("x", 1);
    ExpectSuccess(ahci.Invoke());
    ExpectSuccess(ahci.Verify());
    ExpectSuccess(unlock.Invoke());
    ExpectSuccess(unlock.Verify());
    LockHolder ahciHolder(ahci);
    LockHolder unlockHolder(unlock);
    std::size_t before = TestSupport::Clock().SleepCount();
    EXPECT_NE(ahci.GetAhciInfo(), nullptr);
    EXPECT_EQ(TestSupport::Clock().SleepCount(), before);
    try {
        unlock.GetUnlockStatus();
        FAIL() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA0030134, "CIoctlMpDiskUnlock::GetUnlockStatus");
    }
}

// A request whose workers throw.
class ThrowingRequest : public CIoctl {
public:
    explicit ThrowingRequest(HANDLE device) : CIoctl(device, 0x222000, 16, 16, 0) {
        asyncNotPermitted_ = true;
    }

protected:
    void _realFormatInputBuffer(CConsolidatedError&) override { throw std::runtime_error("format"); }
    // Thrown as a pointer, while the worker above throws a standard exception by value; the
    // framework has to catch both forms.
    void _realVerify(CConsolidatedError&) override { throw new CConsolidatedError(0xA0000002); }
};

TEST_F(FrameworkTest, ExceptionsInWorkersBecomeIoctlFaults) {
    ThrowingRequest request(entry_);
    // The original exception is not passed on: the caller sees one general fault code, with the
    // name of the public operation as the message.
    ExpectError(request.Invoke(), 4, 0xA003012D, "CIoctl::Invoke");
    ExpectError(request.FormatInputBuffer(), 4, 0xA003012D, "CIoctl::FormatInputBuffer");
    // The overridden worker runs although nothing was sent. The error for a missing send thus
    // comes from the base class worker, and an override that does not call it has to make that
    // check itself.
    ExpectError(request.Verify(), 4, 0xA003012D, "CIoctl::Verify");
    // The lock was given back each time.
    EXPECT_EQ(request.GetOwnerThread(), 0u);
    EXPECT_TRUE(request.Lock());
    request.Unlock();
    EXPECT_EQ(machine_.Log().size(), 0u);
}

TEST_F(FrameworkTest, AsynchronousInvokeIsRefusedWhereNotPermitted) {
    ThrowingRequest request(entry_);
    // The refusal comes before the input is formatted: this class's format worker throws, which
    // would have given 0xA003012D instead. The lock is free again afterwards.
    ExpectError(request.Invoke(true, nullptr, 0), 4, 0xA0030130);
    EXPECT_EQ(request.GetOwnerThread(), 0u);
}

TEST_F(FrameworkTest, RequestToAnEntryTakesAndGivesBackTheEntrysEvent) {
    CIoctlMpGetAhciInfo request(entry_);
    ExpectSuccess(request.Invoke());
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 1u);
    // Signalled again: it can be taken once, then it is held.
    EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_TIMEOUT);
    Platform::SetEvent(event_);
}

TEST_F(FrameworkTest, RequestOnTheRawHandleNeitherWaitsForNorSignalsTheEvent) {
    // As an action does: hold the event, send on the entry's device handle.
    ASSERT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    for (int send = 0; send < 3; ++send) {
        CIoctlMpGetAhciInfo request(entry_->device);
        ExpectSuccess(request.Invoke());
        // Still held by this thread.
        EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_TIMEOUT);
    }
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 3u);
    Platform::SetEvent(event_);
}

// For each kind a new entry with its own event is added for the same device. The driver holds the
// request back, so the test can look at the events while the request is under way.
TEST_F(FrameworkTest, EveryRaidKindOfEntryHoldsItsEventWhileTheRequestIsInTheDriver) {
    const DWORD kinds[] = {DEVICE_KIND_SATA_RAID, DEVICE_KIND_HOX, DEVICE_KIND_NVME_RAID};
    unsigned call = 0;
    for (DWORD kind : kinds) {
        SCOPED_TRACE(kind);
        HANDLE event = Platform::CreateEventA(nullptr, FALSE, TRUE, nullptr);
        DeviceLocatorEntry* entry = DeviceLocator::AppendEntry(kind, device_, event, path_.c_str());
        ASSERT_NE(entry, nullptr);
        // The number selects which AHCI request to hold, counted over the whole test: 1, 2 and 3
        // in the three rounds.
        auto latch = machine_.HoldRequests(Kinds::AHCI_INFO, ++call);
        std::thread sender([entry] {
            CIoctlMpGetAhciInfo request(entry);
            ExpectSuccess(request.Invoke());
        });
        // Waiting here makes sure that the sender has taken the event before it is checked.
        ASSERT_TRUE(latch->WaitUntilHeld());
        EXPECT_EQ(Platform::WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        // Another entry's event is not touched.
        EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
        Platform::SetEvent(event_);
        // The driver must let the request go before the join, since the sender cannot finish until
        // it is answered.
        latch->Release();
        sender.join();
        EXPECT_EQ(Platform::WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        Platform::SetEvent(event);
    }
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 3u);
}

TEST_F(FrameworkTest, EntryWithoutEventIsSentToItsDeviceWithoutWaiting) {
    DeviceLocatorEntry* entry =
        DeviceLocator::AppendEntry(DEVICE_KIND_SATA_RAID, device_, nullptr, path_.c_str());
    CIoctlMpGetAhciInfo request(entry);
    ExpectSuccess(request.Invoke());
    ExpectSuccess(request.Verify());
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 1u);
    EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    Platform::SetEvent(event_);
}

// The byte count outlives the freed buffer, so it cannot prove that a reply exists. In the second
// case 74 bytes were returned and 74 expected, and Verify must still fail because the buffer is
// gone.
TEST_F(FrameworkTest, VerifyingAfterTheReplyWasFreedFindsNoReply) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<CIoctl>()> make;
        const char* message;
    } cases[] = {
        {"miniport", [this] { return std::make_unique<CIoctlMpGetAhciInfo>(entry_); },
         "Short driver response in CIoctScsiMiniport::_realVerify, BytesReturned: 72, BytesExpected: 28"},
        {"version", [this] { return std::make_unique<CIoctlRaidGetVersion>(entry_, 2); },
         "Short driver response in CIoctlRaidGetVersion::_realVerify, BytesReturned: 74, BytesExpected: 74"},
    };
    for (const auto& freed : cases) {
        SCOPED_TRACE(freed.name);
        // Built through a factory because the two cases use different classes behind the same base
        // pointer.
        auto request = freed.make();
        ExpectSuccess(request->Invoke());
        ExpectSuccess(request->FreeOutputBuffer());
        ExpectError(request->Verify(), 4, 0xA0040403, freed.message);
        EXPECT_FALSE(request->IsPerformed());
    }
}

TEST_F(FrameworkTest, ValuesThatAreNoEntryArePassedThrough) {
    // The third value points one byte into a real entry: a value is taken as an entry only if it
    // matches its address exactly. All four go to the device call unchanged and come back as
    // invalid handles.
    const HANDLE values[] = {nullptr, INVALID_HANDLE_VALUE,
                             reinterpret_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(entry_) + 1),
                             reinterpret_cast<HANDLE>(0x7777)};
    for (HANDLE value : values) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(value));
        CIoctlMpGetAhciInfo request(value);
        CConsolidatedError error = request.Invoke();
        ExpectError(error, 1, 0x20000001);
        EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // The entry's event was not touched.
    EXPECT_EQ(Platform::WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    Platform::SetEvent(event_);
}

TEST_F(FrameworkTest, DispatchModeIsTakenAtConstruction) {
    // The request copies the global mode when it is built. Setting the mode back to 1 before
    // Invoke shows that the later value has no effect on this request.
    ioctlDispatchMode = 2;
    CIoctlMpGetAhciInfo direct(entry_);
    ioctlDispatchMode = 1;
    EXPECT_EQ(direct.GetDispatchMode(), 2u);
    // Outside mode 1 the value is sent as it is: an entry address is no device handle.
    CConsolidatedError error = direct.Invoke();
    ExpectError(error, 1, 0x20000001);
    EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
