#include "CIoctl.h"

#include "locator/DeviceLocatorTable.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessState.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include <cstdlib>
#include <cstring>

std::atomic<DWORD> ioctlDispatchMode{1};
std::atomic<bool> directRaidIoctlMode{false};

namespace {

using Error = CConsolidatedError;

void* standardAllocate(std::size_t size) {
    return std::malloc(size);
}
void standardRelease(void* buffer) {
    std::free(buffer);
}

// A buffer is released through the function installed at that moment, not the one installed when
// it was allocated. Replace the pair only while no request holds a buffer.
std::atomic<void* (*)(std::size_t)> bufferAllocate{&standardAllocate};
std::atomic<void (*)(void*)> bufferRelease{&standardRelease};

void resetModes() {
    ioctlDispatchMode.store(1);
    directRaidIoctlMode.store(false);
    bufferAllocate.store(&standardAllocate);
    bufferRelease.store(&standardRelease);
}

// The initializer does the registering, during static initialization; the casts to void further
// down merely use the name.
const bool modesRegistered = Platform::RegisterProcessStateReset(&resetModes);

// Entries of other kinds are sent to without waiting, even when they have an event.
bool waitsForEvent(DWORD kind) {
    return kind == DEVICE_KIND_SATA_RAID || kind == DEVICE_KIND_NVME_RAID || kind == DEVICE_KIND_HOX;
}

// Sends to an operating-system handle, passed through as it is.
BOOL directDeviceIoctl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                       DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) {
    Platform::SetLastError(ERROR_SUCCESS);
    return deviceIoControlPtr(device, controlCode, inBuffer, inSize, outBuffer, outSize, bytesReturned,
                              overlapped);
}

} // namespace

BOOL serializedDeviceIoctl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                           DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) {
    (void)modesRegistered;
    DeviceLocatorEntry* entry = nullptr;
    if (device != nullptr && device != INVALID_HANDLE_VALUE && DeviceLocator::EntryCount() > 0) {
        entry = DeviceLocator::FindEntry(device);
    }
    if (entry == nullptr) {
        // A raw handle: an action that holds the entry's event sends on it directly.
        return directDeviceIoctl(device, controlCode, inBuffer, inSize, outBuffer, outSize, bytesReturned,
                                 overlapped);
    }
    HANDLE event = entry->event;
    // Only an event this call has taken is given back: a failed wait took nothing.
    bool waited = waitsForEvent(entry->kind) && event != nullptr &&
                  Platform::WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
    BOOL result = directDeviceIoctl(entry->device, controlCode, inBuffer, inSize, outBuffer, outSize,
                                    bytesReturned, overlapped);
    // The caller's last error survives the signal.
    if (waited) {
        DWORD lastError = Platform::GetLastError();
        Platform::SetEvent(event);
        Platform::SetLastError(lastError);
    }
    return result;
}

// Any mode other than 1 sends directly. A request built on the address of a locator entry
// therefore needs mode 1, since the direct function would pass that address on as a handle.
DeviceIoControlFunction SendFunctionOfMode(DWORD mode) {
    return mode == 1 ? &serializedDeviceIoctl : &directDeviceIoctl;
}

RequestBufferMemory SetRequestBufferMemory(RequestBufferMemory memory) {
    (void)modesRegistered;
    RequestBufferMemory previous{
        bufferAllocate.exchange(memory.allocate != nullptr ? memory.allocate : &standardAllocate),
        bufferRelease.exchange(memory.release != nullptr ? memory.release : &standardRelease)};
    return previous;
}

// The dispatch mode is copied here, so a later change of ioctlDispatchMode affects only requests
// constructed after it.
CIoctl::CIoctl(HANDLE device, DWORD controlCode, DWORD inBufferSize, DWORD outBufferSize, DWORD minimumReply)
    : device_(device), controlCode_(controlCode), inBufferSize_(inBufferSize), outBufferSize_(outBufferSize),
      minimumReply_(minimumReply), dispatchMode_(ioctlDispatchMode.load()) {
    resetToNotInvoked(status_);
}

// Takes no lock, so no other thread may still be using the request.
CIoctl::~CIoctl() {
    releaseWiped(inBuffer_, inBufferSize_);
    releaseWiped(outBuffer_, outBufferSize_);
    status_.ReleaseStrings();
}

void CIoctl::resetToNotInvoked(CConsolidatedError& status) {
    status.ReleaseStrings();
    status.SetStatus(Error::ERROR_TYPE_CODE, Error::IOCTL_ERROR_NOT_INVOKED,
                     static_cast<const char*>(nullptr));
}

BYTE* CIoctl::allocateCleared(DWORD size) {
    // A size of 0 asks for one byte, because malloc(0) may return null and that would be taken for
    // a failed allocation.
    auto* buffer = static_cast<BYTE*>(bufferAllocate.load()(size == 0 ? 1 : size));
    if (buffer != nullptr) {
        std::memset(buffer, 0, size);
    }
    return buffer;
}

// The size must be the one the buffer was allocated with, so the size members must not change
// while their buffers exist.
void CIoctl::releaseWiped(BYTE*& buffer, DWORD size) {
    if (buffer != nullptr) {
        Platform::SecureWipe(buffer, size);
        bufferRelease.load()(buffer);
        buffer = nullptr;
    }
}

template <typename Worker>
CConsolidatedError CIoctl::runLocked(const char* name, bool refuseWhenPerformed, Worker&& worker) {
    Error error;
    // Lock stands outside the try: its exception for a thread that already holds the object
    // reaches the caller as a pointer, which the caller must delete.
    if (!Lock()) {
        error.SetError(Error::IOCTL_ERROR_LOCK_TIMEOUT, name);
        return error;
    }
    // Tested under the lock, so a second thread waiting in Invoke sees the outcome of the first.
    // The flag is set by verification, not by the send: without auto-verify, Invoke can send again
    // until the reply has been verified.
    if (refuseWhenPerformed && performed_.load()) {
        error.SetError(Error::IOCTL_ERROR_ALREADY_PERFORMED, name);
    } else {
        try {
            worker(error);
        } catch (CConsolidatedError* thrown) {
            // The pointer is owned by whoever catches it. A worker that calls a public operation
            // of its own object ends here: the inner Lock throws, and the caller gets
            // IOCTL_ERROR_FAULT.
            delete thrown;
            error.SetError(Error::IOCTL_ERROR_FAULT, name);
        } catch (...) {
            error.SetError(Error::IOCTL_ERROR_FAULT, name);
        }
    }
    Unlock();
    return error;
}

CConsolidatedError CIoctl::FormatInputBuffer() {
    return runLocked("CIoctl::FormatInputBuffer", false,
                     [this](Error& error) { _realFormatInputBuffer(error); });
}

CConsolidatedError CIoctl::FreeInputBuffer() {
    return runLocked("CIoctl::FreeInputBuffer", false, [this](Error& error) { _realFreeInputBuffer(error); });
}

CConsolidatedError CIoctl::AllocateOutputBuffer() {
    // Refused once performed because the worker frees the current output first, which would
    // discard a verified reply.
    return runLocked("CIoctl::AllocateOutputBuffer", true,
                     [this](Error& error) { _realAllocateOutputBuffer(error); });
}

CConsolidatedError CIoctl::FreeOutputBuffer() {
    return runLocked("CIoctl::FreeOutputBuffer", false,
                     [this](Error& error) { _realFreeOutputBuffer(error); });
}

CConsolidatedError CIoctl::Invoke(bool asynchronous, HANDLE event, ULONG_PTR context) {
    // Decided before the lock is taken, so a refused call leaves the object and its status_
    // untouched.
    if (asynchronous && asyncNotPermitted_) {
        return Error(Error::IOCTL_ERROR_ASYNC_NOT_PERMITTED);
    }
    return runLocked("CIoctl::Invoke", true,
                     [&](Error& error) { _realInvoke(error, asynchronous, event, context); });
}

CConsolidatedError CIoctl::Verify() {
    return runLocked("CIoctl::Verify", false, [this](Error& error) { _realVerify(error); });
}

CConsolidatedError CIoctl::Reset() {
    return runLocked("CIoctl::Reset", false, [this](Error& error) { _realReset(error); });
}

CConsolidatedError CIoctl::EndInvoke() {
    return runLocked("CIoctl::EndInvoke", false, [this](Error& error) { _realEndInvoke(error); });
}

bool CIoctl::Lock() {
    DWORD self = Platform::GetCurrentThreadId();
    // The lock is not recursive. Without this test a thread that already holds the object would
    // use up every try waiting for itself, about 10 seconds (100 pauses of 100 ms).
    if (ownerThread_.load() == self) {
        throw new CConsolidatedError(Error::IOCTL_ERROR_OWNER_RELOCK);
    }
    for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
        // Must be set to 0 again for each try, because a failed exchange writes the current owner
        // into it. If thread 7 held the object, the next try would compare against 7, succeed and
        // take the lock away from it.
        DWORD expected = 0;
        if (ownerThread_.compare_exchange_strong(expected, self)) {
            return true;
        }
        Platform::Sleep(LOCK_RETRY_MILLISECONDS);
    }
    return false;
}

DWORD CIoctl::Unlock() {
    DWORD self = Platform::GetCurrentThreadId();
    DWORD expected = self;
    // The owner is cleared only if it is the calling thread, so a wrong call cannot release
    // another thread's lock.
    if (!ownerThread_.compare_exchange_strong(expected, 0)) {
        throw new CConsolidatedError(Error::IOCTL_ERROR_INVALID_UNLOCK);
    }
    return self;
}

void CIoctl::_realFormatInputBuffer(CConsolidatedError& error) {
    // An existing input is kept with its contents, so formatting twice changes nothing. With size
    // 0 no buffer is made, and the send gets a null pointer.
    if (inBuffer_ != nullptr || inBufferSize_ == 0) {
        return;
    }
    inBuffer_ = allocateCleared(inBufferSize_);
    if (inBuffer_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        "malloc returned null in CIoctl::_realFormatInputBuffer");
        error.AddDebugInformation("InBufferSize = %d", static_cast<int>(inBufferSize_));
    }
}

void CIoctl::_realFreeInputBuffer(CConsolidatedError&) {
    releaseWiped(inBuffer_, inBufferSize_);
}

void CIoctl::_realAllocateOutputBuffer(CConsolidatedError& error) {
    // Freeing first also clears performed_, so the new, empty buffer cannot pass for a verified
    // reply.
    _realFreeOutputBuffer(error);
    outBuffer_ = allocateCleared(outBufferSize_);
    if (outBuffer_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        "malloc returned null in CIoctl::_realAllocateOutputBuffer");
        error.AddDebugInformation("OutBufferSize = %d", static_cast<int>(outBufferSize_));
    }
}

void CIoctl::_realFreeOutputBuffer(CConsolidatedError&) {
    releaseWiped(outBuffer_, outBufferSize_);
    // Must go together with the buffer: verifiedOutput returns outBuffer_ without a further check
    // while performed_ is set.
    performed_.store(false);
}

void CIoctl::_realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context) {
    asyncContext_ = context;
    if (inBufferSize_ > 0 && inBuffer_ == nullptr) {
        _realFormatInputBuffer(error);
        if (Error::IsError(error)) {
            error.AddDebugInformation("real_FormatInputBuffer() returned an error in CIoctl::_realInvoke");
            status_ = error;
            return;
        }
    }
    if (outBufferSize_ > 0 && outBuffer_ == nullptr) {
        _realAllocateOutputBuffer(error);
        if (Error::IsError(error)) {
            error.AddDebugInformation(
                "real_FormatAllocateOutputBuffer() returned an error in CIoctl::_realInvoke");
            status_ = error;
            return;
        }
    }

    bytesReturned_ = 0;
    DeviceIoControlFunction send = SendFunctionOfMode(dispatchMode_);
    BOOL sent = send(device_, controlCode_, inBuffer_, inBufferSize_, outBuffer_, outBufferSize_,
                     &bytesReturned_, nullptr);
    DWORD lastError = sent ? ERROR_SUCCESS : Platform::GetLastError();

    // The status tells about this send only, with no texts left from an earlier one.
    status_.SetStatus(Error::ERROR_TYPE_NONE, 0, static_cast<const char*>(nullptr));
    status_.UpdateErrorCodeString();
    if (sent) {
        if (autoVerify_) {
            _realVerify(error);
        }
        if (asynchronous && event != nullptr) {
            Platform::SetEvent(event);
        }
    } else if (lastError == ERROR_BUSY) {
        error.SetError(Error::GENERAL_ERROR_DRIVER_BUSY, "Driver is Busy enumerating hardware");
    } else if (lastError == ERROR_IO_PENDING) {
        error.SetError(Error::IOCTL_ERROR_ASYNC_PENDING, static_cast<const char*>(nullptr));
    } else if (lastError == ERROR_SUCCESS) {
        // A failed send is a failure even without an error number; it takes one
        // that no retry or legacy fallback reacts to.
        error.SetStatus(Error::ERROR_TYPE_WIN32, SEND_FAILED_WITHOUT_ERROR,
                        "Error calling DeviceIoControl() in CIoctl::_realInvoke");
        error.AddDebugInformation("DeviceIoControl() failed with last error 0");
    } else {
        error.SetStatus(Error::ERROR_TYPE_WIN32, lastError,
                        "Error calling DeviceIoControl() in CIoctl::_realInvoke");
    }
    status_ = error;
}

void CIoctl::_realEndInvoke(CConsolidatedError&) {}

void CIoctl::_realVerify(CConsolidatedError& error) {
    verifyReply(error, "CIoctl::_realVerify");
}

void CIoctl::verifyReply(CConsolidatedError& error, const char* verifierName) {
    if (Error::IsError(status_)) {
        error.SetError(Error::IOCTL_ERROR_CALL_FAILED, static_cast<const char*>(nullptr));
    } else if (bytesReturned_ > outBufferSize_) {
        error.SetError(Error::DRIVER_ERROR_RESPONSE_OVERRUN, static_cast<const char*>(nullptr));
        error.AddErrorMessage("Driver Buffer Overrun in %s, BytesReturned: %d, OutBufferSize: %d",
                              verifierName, static_cast<int>(bytesReturned_),
                              static_cast<int>(outBufferSize_));
    } else if (bytesReturned_ < minimumReply_) {
        error.SetError(Error::DRIVER_ERROR_RESPONSE_TOO_SHORT, static_cast<const char*>(nullptr));
        error.AddErrorMessage("Short driver response in %s, BytesReturned: %d, BytesExpected: %d",
                              verifierName, static_cast<int>(bytesReturned_),
                              static_cast<int>(minimumReply_));
    } else {
        performed_.store(true);
        return;
    }
    performed_.store(false);
}

bool CIoctl::allocateInput(CConsolidatedError& error, std::uint64_t minimum, const RequestInputTexts& texts) {
    if (inBufferSize_ < minimum) {
        error.SetError(Error::IOCTL_ERROR_INPUT_BUFFER_SIZE, texts.tooSmall);
        error.AddDebugInformation("InBufferSize = %d", static_cast<int>(inBufferSize_));
        error.AddDebugInformation("%s%d", texts.structureSizeLine, static_cast<int>(texts.structureSize));
        return false;
    }
    releaseWiped(inBuffer_, inBufferSize_);
    inBuffer_ = allocateCleared(inBufferSize_);
    if (inBuffer_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY, texts.allocationFailed);
        error.AddDebugInformation("InBufferSize = %d", static_cast<int>(inBufferSize_));
        return false;
    }
    return true;
}

// Makes the request ready for another Invoke, which then rebuilds both buffers. The auto-verify
// setting and the dispatch mode are kept.
void CIoctl::_realReset(CConsolidatedError& error) {
    _realFreeInputBuffer(error);
    _realFreeOutputBuffer(error);
    bytesReturned_ = 0;
    performed_.store(false);
    resetToNotInvoked(status_);
}

void CIoctl::invokeWithLegacyFallback(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                      ULONG_PTR context, DWORD legacyTrigger) {
    // The form in use when this send started: a switch by another thread during the
    // send must not keep this request from being sent again in the legacy form.
    bool legacyAlready = directRaidIoctlMode.load();
    CIoctl::_realInvoke(error, asynchronous, event, context);
    if (legacyAlready || error.GetErrorType() != Error::ERROR_TYPE_WIN32 ||
        error.GetWin32Error() != legacyTrigger) {
        return;
    }
    directRaidIoctlMode.store(true);
    Error scratch;
    _realFreeInputBuffer(scratch);
    _realFreeOutputBuffer(scratch);
    error.SetStatus(Error::ERROR_TYPE_NONE, 0, static_cast<const char*>(nullptr));
    error.UpdateErrorCodeString();
    CIoctl::_realInvoke(error, asynchronous, event, context);
}

bool CIoctl::outputHolds(CConsolidatedError& error, DWORD size, const char* verifierName) {
    // Tests the room in the buffer, not the bytes received; the received count is compared with
    // minimumReply_ in CIoctl::_realVerify.
    if (outBuffer_ != nullptr && outBufferSize_ >= size) {
        return true;
    }
    error.SetError(Error::DRIVER_ERROR_RESPONSE_TOO_SHORT, static_cast<const char*>(nullptr));
    error.AddErrorMessage("Short driver response in %s, BytesReturned: %d, BytesExpected: %d", verifierName,
                          static_cast<int>(bytesReturned_), static_cast<int>(size));
    performed_.store(false);
    return false;
}

BYTE* CIoctl::verifiedOutput(const char* getterName, ReplyVerification verification) {
    // The quick path takes no lock. The pointer belongs to the request and is valid only until the
    // output is freed, the request is reset or it is destroyed.
    if (performed_.load() && verification == ReplyVerification::OnFirstUse) {
        return outBuffer_;
    }
    Error error;
    if (!Lock()) {
        error.SetError(Error::IOCTL_ERROR_LOCK_TIMEOUT, getterName);
        throw error;
    }
    try {
        _realVerify(error);
    } catch (CConsolidatedError* thrown) {
        delete thrown;
        error.SetError(Error::IOCTL_ERROR_FAULT, getterName);
    } catch (...) {
        error.SetError(Error::IOCTL_ERROR_FAULT, getterName);
    }
    // Released before the error is thrown, so a failed getter does not leave the object locked.
    Unlock();
    if (Error::IsError(error)) {
        throw error;
    }
    return outBuffer_;
}
