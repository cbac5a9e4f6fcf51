#include "Ioctl.h"

#include "VyreException.h"

#include "platform/ByteOrder.h"
#include "platform/Memory.h"
#include "platform/SetupDevices.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace ZUL {
namespace {

constexpr DWORD mutexWaitMilliseconds = 30000;

// Large frames (the drive lists' 128 KiB) cost their size twice: cleared when
// made and wiped when freed. A wiped frame is all zeros, so a few of them are
// kept for the next request of their size, which then needs no clearing.
constexpr std::uint32_t keptFrameMinimum = 4096;
constexpr std::size_t keptFramesMost = 8;

struct KeptFrames {
    std::mutex lock;
    std::vector<std::pair<std::uint8_t*, std::uint32_t>> frames;
};

// Lives as long as the process: a frame may be freed during static destruction.
KeptFrames& keptFrames() {
    static KeptFrames* kept = new KeptFrames;
    return *kept;
}

// A kept frame of the size, all zeros; null when there is none.
std::uint8_t* takeKeptFrame(std::uint32_t size) {
    KeptFrames& kept = keptFrames();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (auto it = kept.frames.begin(); it != kept.frames.end(); ++it) {
        if (it->second == size) {
            std::uint8_t* frame = it->first;
            kept.frames.erase(it);
            return frame;
        }
    }
    return nullptr;
}

// Keeps a wiped frame; false when enough are kept.
bool keepFrame(std::uint8_t* frame, std::uint32_t size) {
    KeptFrames& kept = keptFrames();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.frames.size() >= keptFramesMost) {
        return false;
    }
    kept.frames.emplace_back(frame, size);
    return true;
}

} // namespace

// The device pointer is kept but not owned, so the device must outlive the request.
Ioctl::Ioctl(DeviceHandle* device, std::uint32_t inputSize, std::uint32_t outputSize)
    : device_(device), inputSize_(inputSize), outputSize_(outputSize) {}

Ioctl::~Ioctl() = default;

void Ioctl::StartInvoke() {
    DWORD result = Platform::WaitForSingleObject(device_->GetMutex(), mutexWaitMilliseconds);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        return;
    }
    if (result == WAIT_TIMEOUT) {
        throw ZUL_VYRE_EXCEPTION_CODE(
            "Timed out waiting for mutex for device: " + PathText(device_->GetDevicePath()), ERROR_TIMEOUT);
    }
    DWORD error = Platform::GetLastError();
    throw ZUL_VYRE_EXCEPTION_CODE("Unable to acquire mutex for device: " + PathText(device_->GetDevicePath()),
                                  error);
}

std::uint32_t Ioctl::Execute() {
    // The null last argument means no overlapped structure is passed. Zero stands for failure.
    BOOL sent = Platform::DeviceIoControl(device_->GetHandle(), ioControlCode_, inputBuffer_, inputSize_,
                                          outputBuffer_, outputSize_, &bytesReturned_, nullptr);
    return static_cast<std::uint32_t>(sent);
}

void Ioctl::EndInvoke() {
    if (!Platform::ReleaseMutex(device_->GetMutex())) {
        DWORD error = Platform::GetLastError();
        throw ZUL_VYRE_EXCEPTION_CODE(
            "Unable to release mutex for device: " + PathText(device_->GetDevicePath()), error);
    }
}

std::uint32_t Ioctl::Invoke() {
    StartInvoke();
    std::uint32_t result = Execute();
    EndInvoke();
    return result;
}

Ioctl::SendFailure Ioctl::invokeChecked(DWORD& error) {
    StartInvoke();
    std::uint32_t result = Execute();
    error = Platform::GetLastError();
    EndInvoke();
    if (result == 0) {
        return SendFailure::NotSent;
    }
    // Whatever the buffer holds is still the request: its zero return code is no answer.
    return ReplyHolds(FrameSize) ? SendFailure::None : SendFailure::ShortReply;
}

void Ioctl::throwFailure(SendFailure failure, DWORD error, std::string notSentMessage, const char* function,
                         std::string file, std::uint32_t line) {
    if (failure == SendFailure::NotSent) {
        throw VyreException(std::move(notSentMessage), error, function, std::move(file), line);
    }
    throw VyreException("Management reply is shorter than its frame.", ERROR_INVALID_DATA, function,
                        std::move(file), line);
}

void Ioctl::InvokeOrThrow(const std::string& notSentMessage, const char* function, const std::string& file,
                          std::uint32_t line) {
    DWORD error = 0;
    if (SendFailure failure = invokeChecked(error); failure != SendFailure::None) {
        throwFailure(failure, error, notSentMessage, function, file, line);
    }
}

void Ioctl::InvokeOrThrow(std::string_view notSentMessage, const char* function, SourcePath file,
                          std::uint32_t line) {
    DWORD error = 0;
    if (SendFailure failure = invokeChecked(error); failure != SendFailure::None) {
        throwFailure(failure, error, std::string(notSentMessage), function, SourceFileOf(file.path), line);
    }
}

std::uint8_t* Ioctl::AllocateFrame(std::uint32_t size, std::uint32_t minimumSize) {
    if (size < minimumSize || size < FrameSize) {
        throw ZUL_VYRE_EXCEPTION_CODE("Request size is too small for the request.", ERROR_INVALID_PARAMETER);
    }
    if (size >= keptFrameMinimum) {
        if (std::uint8_t* kept = takeKeptFrame(size)) {
            return kept;
        }
    }
    return new std::uint8_t[size]();
}

void Ioctl::FreeFrame(std::uint8_t* buffer, std::uint32_t size) {
    if (buffer == nullptr) {
        return;
    }
    Platform::SecureWipe(buffer, size);
    if (size >= keptFrameMinimum && keepFrame(buffer, size)) {
        return;
    }
    delete[] buffer;
}

std::uint32_t Ioctl::SendFrame(std::uint8_t* buffer, std::uint32_t size, std::uint32_t controlCode,
                               zul_status& status) {
    Platform::WriteLe32(buffer + FrameHeaderLengthOffset, FrameHeaderLength);
    Platform::WriteLe32(buffer + FrameTimeoutOffset, FrameTimeout);
    // The length leaves out the header, so size must not be below FrameHeaderLength.
    Platform::WriteLe32(buffer + FrameLengthOffset, size - FrameHeaderLength);
    std::memcpy(buffer + FrameSignatureOffset, FrameSignature, sizeof FrameSignature);
    Platform::WriteLe32(buffer + FrameControlCodeOffset, controlCode);
    Platform::WriteLe32(buffer + FrameReturnCodeOffset, 0);

    // One buffer serves both directions: the reply overwrites the request.
    inputBuffer_ = buffer;
    outputBuffer_ = buffer;
    inputSize_ = size;
    outputSize_ = size;

    bytesReturned_ = 0;
    // The qualified name bypasses any override of Execute, so an override that calls SendFrame
    // does not recurse.
    std::uint32_t result = Ioctl::Execute();
    if (result != 0 && !ReplyHolds(FrameSize)) {
        // No status to take: the return code in the buffer is the one this request wrote.
        status = ZulStatusInvalidReturnCode;
        return result;
    }
    std::uint32_t returnCode = Platform::ReadLe32(buffer + FrameReturnCodeOffset);
    // A code of 4 becomes status 4, while 0x10000 is out of range. The latter gives the invalid
    // status and a non-zero result, so InvokeOrThrow does not take it for a failed delivery.
    if (returnCode <= 0xFFFF) {
        status = static_cast<zul_status>(returnCode);
        return result;
    }
    status = ZulStatusInvalidReturnCode;
    return 0xFFFFFFFFu;
}

void Ioctl::WriteScope(std::uint8_t* buffer, std::uint32_t size, zul_scope_type scope,
                       const _zul_guid& identifier) {
    if (size < ScopedFrameSize) {
        throw ZUL_VYRE_EXCEPTION_CODE("Request size is too small for a scoped request.",
                                      ERROR_INVALID_PARAMETER);
    }
    buffer[FrameScopeOffset] = static_cast<std::uint8_t>(scope & 0x07);
    identifier.ToBytes(buffer + FrameScopedIdentifierOffset);
}

std::uint8_t* Ioctl::FieldAt(std::uint8_t* buffer, std::uint32_t size, std::uint32_t offset,
                             std::uint32_t length) {
    if (offset > size || length > size - offset) {
        throw ZUL_VYRE_EXCEPTION_CODE("Request size is too small for the request's fields.",
                                      ERROR_INVALID_PARAMETER);
    }
    return buffer + offset;
}

} // namespace ZUL
