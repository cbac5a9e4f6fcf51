#include "DeviceHandle.h"

#include "VyreException.h"

#include "platform/SetupDevices.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"

#include <utility>
#include <vector>

namespace ZUL {
Device::Device(WideString path) : Device(std::move(path), 0) {}

Device::Device(WideString path, std::uint16_t ordinal) : path_(std::move(path)), ordinal_(ordinal) {}

Device::~Device() = default;

DeviceHandle::DeviceHandle(HANDLE handle, std::unique_ptr<Device> device)
    : device_(std::move(device)), handle_(handle) {
    DWORD error = ERROR_SUCCESS;
    try {
        mutex_ = CreateUnownedMutex(MutexName(device_->GetPath()));
        // The error is read at once, before another call can replace it. It counts only when the
        // mutex is null, since opening an existing mutex succeeds and still sets an error code.
        error = Platform::GetLastError();
    } catch (...) {
        // The destructor does not run when a constructor throws, so each failure path closes the
        // device itself.
        Platform::CloseDevice(handle_);
        throw;
    }
    if (mutex_ == nullptr) {
        Platform::CloseDevice(handle_);
        throw ZUL_VYRE_EXCEPTION_CODE(MutexCreationMessage(error), error);
    }
}

DeviceHandle::~DeviceHandle() {
    Platform::CloseHandle(mutex_);
    Platform::CloseDevice(handle_);
}

WideString DeviceHandle::MutexName(const WideString& devicePath) {
    WideString name = AXO_W("Global\\QuarnVYRE_");
    for (WCHAR unit : devicePath) {
        name.push_back(unit == WCHAR('\\') ? WCHAR('_') : unit);
    }
    return name;
}

HANDLE DeviceHandle::CreateUnownedMutex(const WideString& name) {
    // An existing mutex of that name is opened, which is success.
    return Platform::CreateMutexW(nullptr, FALSE, name.c_str());
}

const char* DeviceHandle::MutexCreationMessage(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "Access denied. Insufficient privileges to obtain a mutex.";
    case ERROR_INVALID_HANDLE:
        return "Mutex is used by an object of another type.";
    case 161: // ERROR_BAD_PATHNAME
        return "Bad pathname. Mutex name contains unsupported characters.";
    default:
        return "Unknown failure during mutex creation.";
    }
}

ZulControllerHandle::ZulControllerHandle(HANDLE handle, std::unique_ptr<Device> device)
    : DeviceHandle(handle, std::move(device)) {}

std::string PathText(const WideString& path) {
    if (path.empty()) {
        return {};
    }
    int length = static_cast<int>(path.size());
    int size = Platform::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::vector<char> text(static_cast<std::size_t>(size));
    if (Platform::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), length, text.data(), size, nullptr,
                                      nullptr) != size) {
        return {};
    }
    return std::string(text.data(), text.size());
}

} // namespace ZUL
