// The request framework: one CIoctl object describes one device I/O control
// request (device, control code, input and output buffers). It builds its input,
// sends it once, checks the reply and hands out pointers into it. The public
// operations lock the object for the calling thread and call the _real* workers,
// which request classes override.
#pragma once

#include "errors/CConsolidatedError.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/Win32Types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Dispatch mode of new requests; 1 (the only mode the library uses) sends through
// serializedDeviceIoctl. Session population sets it to 1 again.
extern std::atomic<DWORD> ioctlDispatchMode;
// The legacy request form: set once, when a driver rejects the current form, and
// never cleared while the library is loaded. Requests that have a legacy form are
// built in it from then on.
extern std::atomic<bool> directRaidIoctlMode;

// The send function of dispatch mode 1. A device value that is the address of a
// device locator entry is sent to the entry's device handle while the entry's
// event is held; any other value is passed through as it is.
BOOL serializedDeviceIoctl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                           DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped);

// The send function of a dispatch mode.
DeviceIoControlFunction SendFunctionOfMode(DWORD mode);

// Where request buffers come from and go back to: std::malloc and std::free unless
// replaced (a process-state reset restores them). A buffer is cleared before it is
// handed back.
struct RequestBufferMemory {
    void* (*allocate)(std::size_t size);
    void (*release)(void* buffer);
};
// Installs the pair and returns the one it replaces.
RequestBufferMemory SetRequestBufferMemory(RequestBufferMemory memory);

// The texts of an input that cannot be built, written whole for each request.
struct RequestInputTexts {
    DWORD structureSize;
    // "InBufferSize is too small, must be >= sizeof(GET_ID_DATA) CIoctlMpIdentify::_realFormatInputBuffer"
    const char* tooSmall;
    // ", sizeof(GET_ID_DATA)= ", followed by the structure's size
    const char* structureSizeLine;
    // "malloc returned null in CIoctlMpIdentify::_realFormatInputBuffer"
    const char* allocationFailed;
};

// When a getter verifies the reply: once, on first use (a verified reply is
// handed out at once after that), or on every call.
enum class ReplyVerification { OnFirstUse, EveryCall };

class CIoctl {
public:
    // Lock tries and the pause between them.
    static constexpr int LOCK_TRIES = 100;
    static constexpr DWORD LOCK_RETRY_MILLISECONDS = 100;
    // The Win32 error of a send that failed while the last error was 0.
    static constexpr DWORD SEND_FAILED_WITHOUT_ERROR = ERROR_INVALID_FUNCTION;

    // device: the address of a device locator entry or an operating-system handle.
    CIoctl(HANDLE device, DWORD controlCode, DWORD inBufferSize, DWORD outBufferSize, DWORD minimumReply);
    virtual ~CIoctl();
    CIoctl(const CIoctl&) = delete;
    CIoctl& operator=(const CIoctl&) = delete;

    // Public wrappers: lock, call the worker, unlock.
    virtual CConsolidatedError FormatInputBuffer();
    virtual CConsolidatedError FreeInputBuffer();
    // Refused once performed.
    virtual CConsolidatedError AllocateOutputBuffer();
    virtual CConsolidatedError FreeOutputBuffer();
    // Sends once; refused once performed, until Reset. The library always passes
    // (false, null, 0).
    virtual CConsolidatedError Invoke(bool asynchronous = false, HANDLE event = nullptr,
                                      ULONG_PTR context = 0);
    virtual CConsolidatedError Verify();
    virtual CConsolidatedError Reset();
    // Asynchronous completion; never used by the library.
    virtual CConsolidatedError EndInvoke();

    // Takes the object for the calling thread: up to LOCK_TRIES tries, each failed
    // one followed by a pause. Throws a new CConsolidatedError (by pointer) when the
    // calling thread holds it already.
    virtual bool Lock();
    // Releases it; throws a new CConsolidatedError (by pointer) when the calling
    // thread does not hold it. Returns the previous owner.
    virtual DWORD Unlock();

    // State, for callers and tests.
    HANDLE GetDevice() const { return device_; }
    DWORD GetControlCode() const { return controlCode_; }
    const BYTE* GetInBuffer() const { return inBuffer_; }
    DWORD GetInBufferSize() const { return inBufferSize_; }
    const BYTE* GetOutBuffer() const { return outBuffer_; }
    DWORD GetOutBufferSize() const { return outBufferSize_; }
    DWORD GetBytesReturned() const { return bytesReturned_; }
    DWORD GetMinimumReply() const { return minimumReply_; }
    DWORD GetDispatchMode() const { return dispatchMode_; }
    const CConsolidatedError& GetStatus() const { return status_; }
    bool IsPerformed() const { return performed_.load(); }
    bool GetAutoVerify() const { return autoVerify_; }
    // When set, a successful send is verified at once.
    void SetAutoVerify(bool autoVerify) { autoVerify_ = autoVerify; }
    DWORD GetOwnerThread() const { return ownerThread_.load(); }

protected:
    // Workers: they take the caller's error and change it only on failure.
    virtual void _realFormatInputBuffer(CConsolidatedError& error);
    virtual void _realFreeInputBuffer(CConsolidatedError& error);
    virtual void _realAllocateOutputBuffer(CConsolidatedError& error);
    virtual void _realFreeOutputBuffer(CConsolidatedError& error);
    virtual void _realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context);
    virtual void _realEndInvoke(CConsolidatedError& error);
    virtual void _realVerify(CConsolidatedError& error);
    virtual void _realReset(CConsolidatedError& error);

    // The legacy fallback of the requests that have a legacy form: runs the base
    // send; when the legacy form was not in use as the send started and the send
    // failed with the Win32 error given, switches the process to the legacy form,
    // releases both buffers, resets the caller's error and sends once more (the
    // input is then rebuilt in the legacy form).
    void invokeWithLegacyFallback(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                  ULONG_PTR context, DWORD legacyTrigger);

    // The getter pattern: the output buffer once the reply is verified. Otherwise
    // locks, verifies into a fresh error and unlocks; a failure (the lock, the
    // check, or an exception in it, with getterName as message) is thrown by
    // value. EveryCall verifies even when already performed.
    BYTE* verifiedOutput(const char* getterName,
                         ReplyVerification verification = ReplyVerification::OnFirstUse);

    // True when the output buffer is there and holds `size` bytes. Otherwise the
    // reply cannot be read: a short-response error naming the verifier, and the
    // request is not performed.
    bool outputHolds(CConsolidatedError& error, DWORD size, const char* verifierName);

    // The base reply check (send status, overrun, minimum size), its messages
    // naming verifierName.
    void verifyReply(CConsolidatedError& error, const char* verifierName);

    // Steps of building an input: the input must hold `minimum` bytes (the texts
    // give the structure's own size), then it is allocated and cleared. Returns
    // false (with the error set) on failure.
    bool allocateInput(CConsolidatedError& error, std::uint64_t minimum, const RequestInputTexts& texts);
    bool allocateInput(CConsolidatedError& error, const RequestInputTexts& texts) {
        return allocateInput(error, texts.structureSize, texts);
    }

    // Allocates a buffer of the size and clears it; null when the allocation fails.
    static BYTE* allocateCleared(DWORD size);
    // Wipes a buffer over its size, releases it and sets the pointer to null.
    static void releaseWiped(BYTE*& buffer, DWORD size);

    HANDLE device_;
    DWORD controlCode_;
    BYTE* inBuffer_ = nullptr;
    DWORD inBufferSize_;
    BYTE* outBuffer_ = nullptr;
    DWORD outBufferSize_;
    DWORD bytesReturned_ = 0;
    DWORD minimumReply_;
    ULONG_PTR asyncContext_ = 0;
    CConsolidatedError status_;
    bool autoVerify_ = false;
    DWORD dispatchMode_;
    bool asyncNotPermitted_ = false;
    std::atomic<bool> performed_{false};
    std::atomic<DWORD> ownerThread_{0};

private:
    template <typename Worker>
    CConsolidatedError runLocked(const char* name, bool refuseWhenPerformed, Worker&& worker);
    static void resetToNotInvoked(CConsolidatedError& status);
};
