// The process-wide table of controller device entries. Entries are appended and
// never removed; the address of an entry is stable and serves as a device value
// in requests, which are then serialised through the entry's event.
#pragma once

#include "platform/Win32Types.h"

#include <cstdint>

// Controller kinds of a device entry.
enum DeviceLocatorKind : DWORD {
    DEVICE_KIND_NONE = 0,
    DEVICE_KIND_SATA_RAID = 1,
    DEVICE_KIND_HOX = 512, // spanning virtual RAID
    DEVICE_KIND_NVME_RAID = 1024,
};

struct DeviceLocatorEntry {
    char tag[4];   // "DniF", not terminated
    DWORD kind;    // DeviceLocatorKind
    HANDLE device; // the opened controller device
    HANDLE event;  // lock event (auto-reset, created signalled), or null
    char path[25]; // the first 24 characters of the device path, terminated
};

namespace DeviceLocator {

constexpr int MAX_ENTRIES = 51;
inline constexpr char ENTRY_TAG[4] = {'D', 'n', 'i', 'F'};

// Entries in the table.
int EntryCount();

// Appends an entry (tag, kind, device, event, path cut to 24 characters); the
// table takes the event and closes it when the process state is reset. Returns
// the entry, or null when the table is full (the event is then left to the caller).
DeviceLocatorEntry* AppendEntry(DWORD kind, HANDLE device, HANDLE event, const char* path);

// Plain lookups (they never build the table).
// The entry at that address, else null.
DeviceLocatorEntry* FindEntry(const void* value);
// The entry whose device handle is the one given, else null.
DeviceLocatorEntry* FindEntryByDevice(HANDLE device);

// Table queries; each first builds the table when it is empty (Enumerate).
// The entry's address for 0 <= index < count, else null.
DeviceLocatorEntry* GetEntry(int index);
// The kind of the entry at that address, else 0.
DWORD GetEntryType(const void* value);
bool IsValidEntry(const void* value);
// The index of the first entry after index whose kind shares a bit with the mask, else -1.
int NextEntryOfType(DWORD mask, int index);

} // namespace DeviceLocator
