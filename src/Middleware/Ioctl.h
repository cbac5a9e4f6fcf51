// The base of every management request and the class template that owns one
// request's buffer, writes its frame, sends it and takes the driver's status.
#pragma once

#include "DeviceHandle.h"
#include "ManagementRequests.h"
#include "VyreException.h"
#include "ZulTypes.h"

#include "platform/Win32Types.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZUL {

class Ioctl {
public:
    Ioctl(DeviceHandle* device, std::uint32_t inputSize, std::uint32_t outputSize);
    virtual ~Ioctl();
    Ioctl(const Ioctl&) = delete;
    Ioctl& operator=(const Ioctl&) = delete;

    // Acquires the device's named mutex (an abandoned one is taken over); throws
    // VyreException when the wait fails or times out.
    virtual void StartInvoke();
    // Sends the buffers as they stand; nonzero when the request was sent.
    virtual std::uint32_t Execute();
    // Releases the device's named mutex; throws VyreException when that fails.
    virtual void EndInvoke();

    // StartInvoke, Execute and EndInvoke; the result of Execute.
    std::uint32_t Invoke();
    // Invoke, and throw VyreException with the message when the request was not
    // sent; its code is the error of the failed send. A reply that does not hold
    // the frame and its status throws as well. The function, file and line name
    // the sending operation.
    void InvokeOrThrow(const std::string& notSentMessage, const char* function, const std::string& file,
                       std::uint32_t line);
    // The same, with the exception's texts made only when it throws.
    void InvokeOrThrow(std::string_view notSentMessage, const char* function, SourcePath file,
                       std::uint32_t line);

    DeviceHandle* GetDevice() const { return device_; }
    // The bytes the driver returned, 0 until a send.
    DWORD GetBytesReturned() const { return bytesReturned_; }
    // Whether the reply holds its first `bytes` bytes: the driver returned them and
    // they lie inside the buffer. Whatever lies beyond is still the request.
    bool ReplyHolds(std::uint32_t bytes) const { return bytes <= bytesReturned_ && bytes <= outputSize_; }

protected:
    // Allocates a zero-filled frame buffer; throws VyreException, before
    // allocating, when the size is below the request's fixed fields.
    static std::uint8_t* AllocateFrame(std::uint32_t size, std::uint32_t minimumSize);
    // Wipes and frees a frame buffer.
    static void FreeFrame(std::uint8_t* buffer, std::uint32_t size);
    // Writes the header, sends the frame and takes the status from the reply.
    std::uint32_t SendFrame(std::uint8_t* buffer, std::uint32_t size, std::uint32_t controlCode,
                            zul_status& status);
    // Writes the scope byte and the identifier in scope; throws VyreException when
    // the frame is too small for them.
    static void WriteScope(std::uint8_t* buffer, std::uint32_t size, zul_scope_type scope,
                           const _zul_guid& identifier);
    // The length bytes at offset in a frame; throws VyreException when the frame
    // does not hold them.
    static std::uint8_t* FieldAt(std::uint8_t* buffer, std::uint32_t size, std::uint32_t offset,
                                 std::uint32_t length);

private:
    enum class SendFailure { None, NotSent, ShortReply };
    // Invoke, and what went wrong; error is the last error of a failed send.
    SendFailure invokeChecked(DWORD& error);
    [[noreturn]] static void throwFailure(SendFailure failure, DWORD error, std::string notSentMessage,
                                          const char* function, std::string file, std::uint32_t line);

    DeviceHandle* device_;
    std::uint32_t ioControlCode_ = ManagementIoControlCode;
    void* inputBuffer_ = nullptr;
    std::uint32_t inputSize_;
    void* outputBuffer_ = nullptr;
    std::uint32_t outputSize_;
    DWORD bytesReturned_ = 0;
};

template <typename T> class VyreIoctl : public Ioctl {
public:
    explicit VyreIoctl(DeviceHandle* device) : VyreIoctl(device, T::DefaultSize) {}
    VyreIoctl(DeviceHandle* device, std::uint32_t size) : VyreIoctl(device, size, T::MinimumSize) {}
    ~VyreIoctl() override { FreeFrame(buffer_, size_); }

    // Never throws: 0 when the request was not sent; otherwise the status is valid
    // (5 when the driver's return code does not fit in 16 bits, or when the reply
    // is too short to hold it).
    std::uint32_t Execute() override { return SendFrame(buffer_, size_, T::ControlCode(), status_); }

    zul_status GetStatus() const { return status_; }
    std::uint8_t* GetBuffer() { return buffer_; }
    const std::uint8_t* GetBuffer() const { return buffer_; }
    std::uint32_t GetSize() const { return size_; }

protected:
    // A form with fixed fields beyond the structure's own (a scope byte and its
    // identifier): a size below them is refused before the buffer is allocated.
    VyreIoctl(DeviceHandle* device, std::uint32_t size, std::uint32_t minimumSize)
        : Ioctl(device, size, size), buffer_(AllocateFrame(size, std::max(minimumSize, T::MinimumSize))),
          size_(size) {}

    void SetScope(zul_scope_type scope, const _zul_guid& identifier) {
        WriteScope(buffer_, size_, scope, identifier);
    }
    // Payload writers; each throws VyreException when the field lies outside the frame.
    void SetByte(std::uint32_t offset, std::uint8_t value) { *FieldAt(buffer_, size_, offset, 1) = value; }
    void SetLe16(std::uint32_t offset, std::uint16_t value) { WriteLe(offset, value, 2); }
    void SetLe32(std::uint32_t offset, std::uint32_t value) { WriteLe(offset, value, 4); }
    void SetLe64(std::uint32_t offset, std::uint64_t value) { WriteLe(offset, value, 8); }
    void SetBytes(std::uint32_t offset, const void* bytes, std::uint32_t length) {
        std::uint8_t* field = FieldAt(buffer_, size_, offset, length);
        const auto* source = static_cast<const std::uint8_t*>(bytes);
        std::copy(source, source + length, field);
    }
    void SetIdentifier(std::uint32_t offset, const _zul_guid& identifier) {
        identifier.ToBytes(FieldAt(buffer_, size_, offset, _zul_guid::Size));
    }
    // The first count identifiers, one after the other from offset.
    void SetIdentifiers(std::uint32_t offset, const std::vector<_zul_guid>& identifiers,
                        std::uint16_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            SetIdentifier(offset + _zul_guid::Size * i, identifiers[i]);
        }
    }

private:
    void WriteLe(std::uint32_t offset, std::uint64_t value, std::uint32_t length) {
        std::uint8_t* field = FieldAt(buffer_, size_, offset, length);
        for (std::uint32_t i = 0; i < length; ++i) {
            field[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    std::uint8_t* buffer_;
    std::uint32_t size_;
    zul_status status_ = 0;
};

// Builds a request for the device, sends it and returns it with its status
// unread; throws VyreException with the message when it was not sent.
template <typename Request, typename... Arguments>
std::unique_ptr<Request> SendRequest(const std::string& notSentMessage, const char* function,
                                     const std::string& file, std::uint32_t line, DeviceHandle* device,
                                     Arguments&&... arguments) {
    auto request = std::make_unique<Request>(device, std::forward<Arguments>(arguments)...);
    request->InvokeOrThrow(notSentMessage, function, file, line);
    return request;
}

// The same, with the exception's texts made only when it throws.
template <typename Request, typename... Arguments>
std::unique_ptr<Request> SendRequest(std::string_view notSentMessage, const char* function, SourcePath file,
                                     std::uint32_t line, DeviceHandle* device, Arguments&&... arguments) {
    auto request = std::make_unique<Request>(device, std::forward<Arguments>(arguments)...);
    request->InvokeOrThrow(notSentMessage, function, file, line);
    return request;
}

} // namespace ZUL

// Send sites name their operation, source file and line, as exceptions do.
#define ZUL_SEND_REQUEST(Request, message, ...)                                                              \
    ::ZUL::SendRequest<Request>((message), __PRETTY_FUNCTION__, ZUL_SOURCE_PATH, __LINE__, __VA_ARGS__)
