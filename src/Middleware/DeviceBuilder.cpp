#include "DeviceBuilder.h"

#include "VyreException.h"

#include "platform/DeviceProperties.h"
#include "platform/ProcessState.h"
#include "platform/SetupDevices.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace ZUL {
namespace {

constexpr DWORD propertyBufferBytes = 2048;

// Put before a physical object name, this makes a path that can be opened: \Device\00000032
// becomes \\?\Global\GlobalRoot\Device\00000032.
const WCHAR* const devicePathPrefix = AXO_W("\\\\?\\Global\\GlobalRoot");
const WCHAR* const manufacturerPrefix = AXO_W("Quarn Corporation");
const WCHAR* const virtualControllerPrefix = AXO_W("Quarn(R) VYRE Virtual Controller");

// Row number = the device's first ordinal.
const WCHAR* const driverServices[] = {
    AXO_W("rvStorE"), AXO_W("rvStorB"), AXO_W("RvRNVMe"), AXO_W("rvVYRE"), AXO_W("rvVYREP"),
};
// Devices of this row must also match virtualControllerPrefix in their description; their service
// name alone is not enough.
constexpr std::size_t virtualControllerRow = 2;
// Rows whose devices share the driver's list of controller identifiers.
constexpr std::size_t firstSharedRow = 3;

// Identifiers reported by the multi-controller driver and not yet handed to a
// device; kept across discoveries. The lock is held while the queue is used,
// query included, since discoveries may run on several threads.
struct IdentifierQueue {
    std::mutex lock;
    std::deque<_zul_guid> identifiers;
};

IdentifierQueue& identifierQueue() {
    // A local static is built on first use, so the queue exists even when it is needed during
    // static initialization.
    static IdentifierQueue queue;
    return queue;
}

void clearIdentifierQueue() {
    std::lock_guard<std::mutex> guard(identifierQueue().lock);
    identifierQueue().identifiers.clear();
}

// The variable exists for its initializer, which registers the reset function while the program
// starts.
[[maybe_unused]] const bool identifierQueueReset = Platform::RegisterProcessStateReset(&clearIdentifierQueue);

bool beginsWith(const WideString& text, const WCHAR* prefix) {
    // A text shorter than the prefix compares unequal, so no length check is needed. The
    // comparison is case-sensitive.
    return text.compare(0, Platform::WideLength(prefix), prefix) == 0;
}

} // namespace

DeviceBuilder::~DeviceBuilder() = default;

bool DeviceBuilder::ReadProperty(HDEVINFO set, SP_DEVINFO_DATA& element, const DEVPROPKEY& key,
                                 WideString& text) {
    WCHAR buffer[propertyBufferBytes / sizeof(WCHAR)] = {};
    DEVPROPTYPE type = 0;
    if (!Platform::SetupDiGetDevicePropertyW(set, &element, &key, &type, reinterpret_cast<PBYTE>(buffer),
                                             propertyBufferBytes, nullptr, 0)) {
        return false;
    }
    // The driver's text need not be terminated within the buffer.
    std::size_t length = 0;
    while (length < std::size(buffer) && buffer[length] != 0) {
        ++length;
    }
    text.assign(buffer, length);
    return true;
}

HANDLE DeviceBuilder::OpenDevice(HDEVINFO set, SP_DEVINFO_DATA& element, WideString& path) {
    WideString objectName;
    if (!ReadProperty(set, element, Platform::DevicePropertyPhysicalObjectName, objectName)) {
        return INVALID_HANDLE_VALUE;
    }
    path = devicePathPrefix + objectName;
    return Platform::CreateFile2(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, nullptr);
}

void DeviceBuilder::AddDevice(DeviceHandles& handles, HDEVINFO set, SP_DEVINFO_DATA& element) {
    WideString path;
    HANDLE handle = OpenDevice(set, element, path);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    // The new object takes over the opened device and closes it itself if its mutex cannot be
    // created, so nothing is closed here.
    handles.push_back(std::make_shared<DeviceHandle>(handle, std::make_unique<Device>(path)));
}

void DeviceBuilder::EnumerateDevices(DeviceHandles& handles) {
    HDEVINFO set = Platform::SetupDiCreateDeviceInfoList(nullptr, nullptr);
    if (set == INVALID_HANDLE_VALUE || set == nullptr) {
        return;
    }
    // Destroys the set on every way out, including an exception thrown by AddDevice.
    struct SetCloser {
        HDEVINFO set;
        ~SetCloser() { Platform::SetupDiDestroyDeviceInfoList(set); }
    } closer{set};
    // The adapters are added to the set passed in, so closing that one set is enough.
    HDEVINFO filled = Platform::SetupDiGetClassDevsExW(&Platform::ScsiAdapterSetupClass, nullptr, nullptr,
                                                       DIGCF_PRESENT, set, nullptr, nullptr);
    if (filled == INVALID_HANDLE_VALUE || filled == nullptr) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA element{};
        // The size must be set before the call, which otherwise rejects the structure.
        element.cbSize = sizeof element;
        // The usual reason for a failure is that the index has passed the last device. Any other
        // failure also ends the walk quietly and keeps the handles found so far.
        if (!Platform::SetupDiEnumDeviceInfo(set, index, &element)) {
            break;
        }
        AddDevice(handles, set, element);
    }
}

ControllerDeviceBuilder::ControllerDeviceBuilder(bool assignIdentifiers)
    : assignIdentifiers_(assignIdentifiers) {}

ControllerDeviceBuilder::~ControllerDeviceBuilder() = default;

std::optional<std::size_t> ControllerDeviceBuilder::DriverServiceRow(const WideString& service) {
    std::optional<std::size_t> row;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < std::size(driverServices); ++i) {
        std::size_t length = Platform::WideLength(driverServices[i]);
        // The longest match wins because one service name can begin another: rvVYREP matches row 3
        // with 6 characters and then row 4 with 7, so the result is 4. Taking the first match
        // would give row 3.
        if (length > longest && beginsWith(service, driverServices[i])) {
            row = i;
            longest = length;
        }
    }
    return row;
}

void ControllerDeviceBuilder::AddDevice(DeviceHandles& handles, HDEVINFO set, SP_DEVINFO_DATA& element) {
    WideString text;
    if (!ReadProperty(set, element, Platform::DevicePropertyManufacturer, text) ||
        !beginsWith(text, manufacturerPrefix)) {
        return;
    }
    if (!ReadProperty(set, element, Platform::DevicePropertyService, text)) {
        return;
    }
    std::optional<std::size_t> row = DriverServiceRow(text);
    if (!row) {
        return;
    }
    if (*row == virtualControllerRow &&
        (!ReadProperty(set, element, Platform::DevicePropertyDescription, text) ||
         !beginsWith(text, virtualControllerPrefix))) {
        return;
    }
    WideString path;
    HANDLE opened = OpenDevice(set, element, path);
    if (opened == INVALID_HANDLE_VALUE) {
        return;
    }
    auto handle = std::make_shared<ZulControllerHandle>(
        opened, std::make_unique<Device>(path, static_cast<std::uint16_t>(*row)));
    if (assignIdentifiers_ && !AssignControllerIdentifier(*row, handle)) {
        return;
    }
    handles.push_back(std::move(handle));
}

bool ControllerDeviceBuilder::AssignControllerIdentifier(std::size_t row,
                                                         std::shared_ptr<ZulControllerHandle>& handle) {
    try {
        // In rows 0 to 2 each device is asked for its own identifier, and the first one reported
        // is used.
        if (row < firstSharedRow) {
            handle->SetIdentifier(management_.GetControllerIdentifiers(handle.get()).front());
            return true;
        }
        IdentifierQueue& queue = identifierQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        // The driver is queried when no identifier is left over. If the first device's query
        // reports A and B, that device takes A, the second takes B without a query, and a third
        // would query again.
        if (queue.identifiers.empty()) {
            std::vector<_zul_guid> reported = management_.GetControllerIdentifiers(handle.get());
            queue.identifiers.insert(queue.identifiers.end(), reported.begin(), reported.end());
        }
        handle->SetIdentifier(queue.identifiers.front());
        queue.identifiers.pop_front();
        return true;
    } catch (const ZulException&) {
        // This is the caller's pointer and the sole owner, so the device is closed before the
        // exception moves on and ends the discovery.
        handle.reset();
        throw;
    } catch (...) {
        // Any other exception costs just this device; the walk goes on with the next one.
        handle.reset();
        return false;
    }
}

void ControllerDeviceBuilder::OpenHandles(DeviceHandles& handles) {
    EnumerateDevices(handles);
    std::stable_sort(
        handles.begin(), handles.end(),
        [](const std::shared_ptr<DeviceHandle>& left, const std::shared_ptr<DeviceHandle>& right) {
            return left->GetOrdinal() < right->GetOrdinal();
        });
    if (handles.size() > MaximumDevices) {
        throw ZUL_VYRE_EXCEPTION("Too many controller devices retrieved.");
    }
    for (std::size_t position = 0; position < handles.size(); ++position) {
        handles[position]->SetOrdinal(static_cast<std::uint16_t>(position));
    }
}

DeviceHandles ControllerDeviceBuilder::OpenHandles() {
    DeviceHandles handles;
    OpenHandles(handles);
    return handles;
}

} // namespace ZUL
