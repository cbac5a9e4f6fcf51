// The device locator: finds the supported RAID controller devices of the
// machine, opens each once, learns its kind from the driver's controller
// dictionary and enters it in the process-wide table (DeviceLocatorTable.h)
// with a named lock event.
#pragma once

#include "DeviceLocatorTable.h"

namespace DeviceLocator {

// Event names: the last part of the device path with "_RO", cut to this length.
constexpr int EVENT_NAME_LENGTH = 26;
// Device paths are printed into a buffer of this many characters.
constexpr int DEVICE_PATH_SIZE = 1024;
// Bytes of the buffer that receives a device's hardware identifiers.
constexpr DWORD HARDWARE_IDS_SIZE = 2048;

// Returns the entry count; scans the device tree while the table is empty, so a
// call that finds no device scans again next time.
int Enumerate();

// Waits without a time-out for the entry's event and returns its device handle;
// null for a value that is not a table entry of a known kind (without waiting).
HANDLE Lock(const void* entry);
// Signals the event of the entry given by its device handle or its address;
// other values do nothing.
void Unlock(const void* handleOrEntry);

// The kind (1, 1024 or 512) from the device's controller dictionary, or 0.
DWORD GetControllerType(HANDLE device);

// The name the entry's lock event was created with; empty for a value that is
// not an entry the scan made.
const char* EventNameOf(const DeviceLocatorEntry* entry);

} // namespace DeviceLocator
