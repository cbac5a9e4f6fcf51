/*
 * Stores device entries in a fixed array and publishes them through an atomic count. AppendEntry
 * fills a slot under a lock and raises the count last; lookups read the count first and touch only
 * slots below it. The queries call Enumerate before looking, while the Find functions do not, so
 * the scan and the locking code can use them without starting a scan.
 */
#include "DeviceLocatorTable.h"

#include "DeviceLocator.h"

#include "platform/ProcessState.h"
#include "platform/Sync.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace DeviceLocator {
namespace {

DeviceLocatorEntry table[MAX_ENTRIES];
// Published after the entry is filled, so readers without a lock see whole entries.
std::atomic<int> entryCount{0};
// Serialises appends only; lookups take no lock.
std::mutex appendLock;

// Device handles stay as they are: they belong to the machine that opened them,
// which may be gone by now.
void resetTable() {
    std::lock_guard<std::mutex> guard(appendLock);
    // The count drops to zero first, so new lookups find nothing while the events are closed and
    // the slots cleared.
    int count = entryCount.exchange(0);
    for (int index = 0; index < count; ++index) {
        if (table[index].event != nullptr) {
            Platform::CloseHandle(table[index].event);
        }
    }
    std::memset(table, 0, sizeof table);
}

const bool registered = Platform::RegisterProcessStateReset(&resetTable);

} // namespace

int EntryCount() {
    return entryCount.load(std::memory_order_acquire);
}

DeviceLocatorEntry* AppendEntry(DWORD kind, HANDLE device, HANDLE event, const char* path) {
    (void)registered;
    std::lock_guard<std::mutex> guard(appendLock);
    int count = entryCount.load(std::memory_order_relaxed);
    if (count >= MAX_ENTRIES) {
        return nullptr;
    }
    DeviceLocatorEntry& entry = table[count];
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.tag, ENTRY_TAG, sizeof entry.tag);
    entry.kind = kind;
    entry.device = device;
    entry.event = event;
    if (path != nullptr) {
        // Copies at most 24 characters; the 25th byte stays zero from the memset. A scanned path
        // is thus kept as \\?\Global\GlobalRoot\De, for example.
        std::strncpy(entry.path, path, sizeof entry.path - 1);
    }
    entryCount.store(count + 1, std::memory_order_release);
    return &entry;
}

DeviceLocatorEntry* FindEntry(const void* value) {
    // Works on the address alone and never dereferences it, so arbitrary values may be passed.
    // With 56-byte entries, offset 112 is entry 2, while offset 120 leaves a remainder and is
    // refused.
    auto address = reinterpret_cast<std::uintptr_t>(value);
    auto first = reinterpret_cast<std::uintptr_t>(&table[0]);
    int count = EntryCount();
    if (address < first ||
        address >= first + static_cast<std::uintptr_t>(count) * sizeof(DeviceLocatorEntry)) {
        return nullptr;
    }
    if ((address - first) % sizeof(DeviceLocatorEntry) != 0) {
        return nullptr;
    }
    return &table[(address - first) / sizeof(DeviceLocatorEntry)];
}

DeviceLocatorEntry* FindEntryByDevice(HANDLE device) {
    int count = EntryCount();
    for (int index = 0; index < count; ++index) {
        if (table[index].device == device) {
            return &table[index];
        }
    }
    return nullptr;
}

DeviceLocatorEntry* GetEntry(int index) {
    Enumerate();
    if (index < 0 || index >= EntryCount()) {
        return nullptr;
    }
    return &table[index];
}

DWORD GetEntryType(const void* value) {
    Enumerate();
    const DeviceLocatorEntry* entry = FindEntry(value);
    return entry == nullptr ? DEVICE_KIND_NONE : entry->kind;
}

bool IsValidEntry(const void* value) {
    Enumerate();
    return FindEntry(value) != nullptr;
}

int NextEntryOfType(DWORD mask, int index) {
    Enumerate();
    int count = EntryCount();
    // Pass -1 to start, then the last result to go on. For kinds 1, 1024, 512 and mask 1025 the
    // results are 0, 1 and -1.
    for (int next = index < -1 ? 0 : index + 1; next < count; ++next) {
        if ((table[next].kind & mask) != 0) {
            return next;
        }
    }
    return -1;
}

} // namespace DeviceLocator
