#include "DeviceLocator.h"

#include "CDeviceLocatorControllerDictionary.h"
#include "SupportedDeviceTable.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/DeviceProperties.h"
#include "platform/ProcessState.h"
#include "platform/SetupDevices.h"
#include "platform/Sync.h"
#include "platform/TextConversion.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace DeviceLocator {
namespace {

// Two threads that find the table empty must not both scan and append, and a
// thread that finds the table half built waits for the rest. Recursive: the
// scan's own lookups find the table as far as it is built.
std::recursive_mutex buildLock;
// Set once a scan has appended every entry it found.
std::atomic<bool> scanComplete{false};
// The event names of the entries the scan made, by entry index.
char eventNames[MAX_ENTRIES][EVENT_NAME_LENGTH + 1];

void resetEventNames() {
    std::memset(eventNames, 0, sizeof eventNames);
    scanComplete.store(false);
}

const bool eventNamesRegistered = Platform::RegisterProcessStateReset(&resetEventNames);

// Pass 0 takes SATA and NVMe RAID and pass 1 the spanning kind, which fixes the order of table
// entries. DEVICE_KIND_NONE fits neither pass, so such devices are dropped.
bool keptInPass(DWORD kind, int pass) {
    if (pass == 0) {
        return kind == DEVICE_KIND_SATA_RAID || kind == DEVICE_KIND_NVME_RAID;
    }
    return kind == DEVICE_KIND_HOX;
}

// Reads a text property into a terminated UTF-16 buffer of the given byte size.
bool readProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, const DEVPROPKEY& key, WCHAR* buffer,
                  DWORD bytes) {
    DEVPROPTYPE type = 0;
    DWORD required = 0;
    std::memset(buffer, 0, bytes);
    if (!Platform::SetupDiGetDevicePropertyW(devices, &device, &key, &type, reinterpret_cast<PBYTE>(buffer),
                                             bytes, &required, 0)) {
        return false;
    }
    // The last character is overwritten so that a value without a terminator still ends inside the
    // buffer: for 2048 bytes that is index 2048 / 2 - 1 = 1023.
    buffer[bytes / sizeof(WCHAR) - 1] = 0;
    return true;
}

bool isSupported(const std::string& hardwareId) {
    for (const SupportedDeviceEntry& row : SupportedDeviceTable) {
        // The end row must stop the loop, because find succeeds for an empty key on any
        // identifier.
        if (row.key[0] == '\0') {
            break;
        }
        if (hardwareId.find(row.key) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// An object ending in \0000004a gives "0000004a_RO". The suffix is added before the cut, so it
// survives whole only when the last part has at most 23 characters. The result fits a row of
// eventNames with its terminator.
std::string eventNameOf(const char* path) {
    const char* last = std::strrchr(path, '\\');
    std::string name = last != nullptr ? last + 1 : path;
    name += "_RO";
    if (name.size() > static_cast<std::size_t>(EVENT_NAME_LENGTH)) {
        name.resize(EVENT_NAME_LENGTH);
    }
    return name;
}

// Runs once per device and pass, with the property checks first so that unsupported devices are
// not opened. From the open onwards, each exit either leaves the handle in the table or closes it.
void consider(HDEVINFO devices, SP_DEVINFO_DATA& device, int pass) {
    WCHAR ids[HARDWARE_IDS_SIZE / sizeof(WCHAR)];
    if (!readProperty(devices, device, Platform::DevicePropertyHardwareIds, ids, sizeof ids)) {
        return;
    }
    // Only the first identifier of the list counts.
    if (!isSupported(Platform::WideToNarrow(ids))) {
        return;
    }
    WCHAR objectName[DEVICE_PATH_SIZE];
    if (!readProperty(devices, device, Platform::DevicePropertyPhysicalObjectName, objectName,
                      sizeof objectName)) {
        return;
    }
    char path[DEVICE_PATH_SIZE];
    // An object name \Device\0000004a becomes \\?\Global\GlobalRoot\Device\0000004a. snprintf
    // returns the length it needed, so 1024 or more means the text was cut.
    int printed = std::snprintf(path, sizeof path, "\\\\?\\Global\\GlobalRoot%s",
                                Platform::WideToNarrow(objectName).c_str());
    if (printed < 0 || printed >= static_cast<int>(sizeof path)) {
        return; // a path that does not fit is not opened
    }
    HANDLE handle = createFileAPtr(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return;
    }
    DWORD kind = GetControllerType(handle);
    if (!keptInPass(kind, pass) || EntryCount() >= MAX_ENTRIES) {
        closeHandlePtr(handle);
        return;
    }
    std::string eventName = eventNameOf(path);
    // Auto-reset and initially signalled: the first Lock passes and later ones wait for Unlock.
    // The name lets other processes that can open it share the event; an event that already exists
    // keeps its current state. A null event is accepted, and Lock then does not wait.
    HANDLE event = Platform::CreateEventA(nullptr, FALSE, TRUE, eventName.c_str());
    if (AppendEntry(kind, handle, event, path) == nullptr) {
        if (event != nullptr) {
            Platform::CloseHandle(event);
        }
        closeHandlePtr(handle);
        return;
    }
    // The entry just appended is the last one, so its index is the count less one; this relies on
    // no other append coming in between.
    std::memcpy(eventNames[EntryCount() - 1], eventName.c_str(), eventName.size() + 1);
}

void scan() {
    HDEVINFO list = Platform::SetupDiCreateDeviceInfoList(&Platform::ScsiAdapterSetupClass, nullptr);
    if (list == INVALID_HANDLE_VALUE || list == nullptr) {
        return;
    }
    HDEVINFO devices = Platform::SetupDiGetClassDevsExW(&Platform::ScsiAdapterSetupClass, nullptr, nullptr,
                                                        DIGCF_PRESENT, list, nullptr, nullptr);
    if (devices != INVALID_HANDLE_VALUE && devices != nullptr) {
        // SATA and NVMe RAID devices first, spanning virtual-RAID devices after them.
        for (int pass = 0; pass < 2; ++pass) {
            SP_DEVINFO_DATA device{};
            device.cbSize = sizeof device;
            for (DWORD index = 0; Platform::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
                consider(devices, device, pass);
                // SetupDiEnumDeviceInfo requires cbSize to be set, so the structure is prepared
                // afresh for each call.
                device = SP_DEVINFO_DATA{};
                device.cbSize = sizeof device;
            }
        }
        // The call may return the very list it was given, and that must be destroyed only once.
        if (devices != list) {
            Platform::SetupDiDestroyDeviceInfoList(devices);
        }
    }
    Platform::SetupDiDestroyDeviceInfoList(list);
}

} // namespace

int Enumerate() {
    (void)eventNamesRegistered;
    int count = EntryCount();
    if (count != 0 && scanComplete.load()) {
        return count;
    }
    std::lock_guard<std::recursive_mutex> guard(buildLock);
    count = EntryCount();
    if (count == 0) {
        scan();
        count = EntryCount();
        scanComplete.store(true);
    }
    return count;
}

HANDLE Lock(const void* entry) {
    if (entry == nullptr || entry == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    DeviceLocatorEntry* found = FindEntry(entry);
    if (found == nullptr || (found->kind != DEVICE_KIND_SATA_RAID && found->kind != DEVICE_KIND_NVME_RAID &&
                             found->kind != DEVICE_KIND_HOX)) {
        return nullptr;
    }
    if (found->event != nullptr) {
        Platform::WaitForSingleObject(found->event, INFINITE);
    }
    return found->device;
}

void Unlock(const void* handleOrEntry) {
    if (handleOrEntry == nullptr || handleOrEntry == INVALID_HANDLE_VALUE) {
        return;
    }
    // Lock returns the device handle, so that is tried first, then the entry address. Pair each
    // successful Lock with one Unlock; an extra signal would let a second user in.
    DeviceLocatorEntry* found = FindEntryByDevice(const_cast<void*>(handleOrEntry));
    if (found == nullptr) {
        found = FindEntry(handleOrEntry);
    }
    if (found != nullptr && found->event != nullptr) {
        Platform::SetEvent(found->event);
    }
}

DWORD GetControllerType(HANDLE device) {
    CDeviceLocatorControllerDictionary dictionary(device);
    CConsolidatedError error;
    dictionary.Invoke(error);
    if (CConsolidatedError::IsError(error)) {
        return DEVICE_KIND_NONE;
    }
    // The dictionary's numbering differs from the table's: 1 stays 1, 2 becomes 1024 and 3 becomes
    // 512. Other values yield DEVICE_KIND_NONE, which keeps the device out of the table.
    switch (dictionary.GetControllerType()) {
    case 1:
        return DEVICE_KIND_SATA_RAID;
    case 2:
        return DEVICE_KIND_NVME_RAID;
    case 3:
        return DEVICE_KIND_HOX;
    default:
        return DEVICE_KIND_NONE;
    }
}

const char* EventNameOf(const DeviceLocatorEntry* entry) {
    int count = EntryCount();
    for (int index = 0; index < count; ++index) {
        if (GetEntry(index) == entry) {
            return eventNames[index];
        }
    }
    return "";
}

} // namespace DeviceLocator
