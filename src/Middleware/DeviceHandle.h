// An opened controller device with the machine-wide named mutex that serialises
// management requests to it across all processes.
#pragma once

#include "ZulTypes.h"

#include "platform/TextConversion.h"
#include "platform/Win32Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZUL {

using WideString = Platform::WideString;

class Device {
public:
    explicit Device(WideString path);
    Device(WideString path, std::uint16_t ordinal);
    virtual ~Device();

    const WideString& GetPath() const { return path_; }
    std::uint16_t GetOrdinal() const { return ordinal_; }
    void SetOrdinal(std::uint16_t ordinal) { ordinal_ = ordinal; }

private:
    WideString path_;
    // The driver-service row at discovery, the position after sorting.
    std::uint16_t ordinal_;
};

class DeviceHandle {
public:
    // Takes ownership of the opened device and creates its named mutex; when that
    // fails, closes the device and throws VyreException.
    DeviceHandle(HANDLE handle, std::unique_ptr<Device> device);
    virtual ~DeviceHandle();
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    HANDLE GetHandle() const { return handle_; }
    HANDLE GetMutex() const { return mutex_; }
    WideString GetDevicePath() const { return device_->GetPath(); }
    std::uint16_t GetOrdinal() const { return device_->GetOrdinal(); }
    void SetOrdinal(std::uint16_t ordinal) { device_->SetOrdinal(ordinal); }

    // "Global\QuarnVYRE_" and the device path with every backslash an underscore.
    static WideString MutexName(const WideString& devicePath);
    // Opens or creates the named mutex, not owned by the caller; null on failure.
    static HANDLE CreateUnownedMutex(const WideString& name);
    // The message of a failed mutex creation for its Win32 error.
    static const char* MutexCreationMessage(DWORD error);

private:
    std::unique_ptr<Device> device_;
    HANDLE handle_;
    HANDLE mutex_ = nullptr;
};

class ZulControllerHandle : public DeviceHandle {
public:
    ZulControllerHandle(HANDLE handle, std::unique_ptr<Device> device);

    const _zul_guid& GetIdentifier() const { return identifier_; }
    void SetIdentifier(const _zul_guid& identifier) { identifier_ = identifier; }

private:
    _zul_guid identifier_;
};

// The opened devices of one discovery, shared with the records that use them.
using DeviceHandles = std::vector<std::shared_ptr<DeviceHandle>>;

// A device path as UTF-8 for messages; empty when it cannot be converted.
std::string PathText(const WideString& path);

} // namespace ZUL
