// The operating system's device number of the physical drive that reports a
// disk's serial number, found through the disk device interfaces.
#pragma once

#include "KraEndDeviceInfo.h"

#include "errors/CConsolidatedError.h"

#include <cstdint>

// Opening a drive is tried this many times, with a pause between tries.
constexpr int PHYSICAL_DRIVE_OPEN_ATTEMPTS = 10;
constexpr DWORD PHYSICAL_DRIVE_OPEN_PAUSE_MILLISECONDS = 100;

// The device number of the first drive whose reported serial number matches
// the record's (SerialNumbersMatch); -1 with the failure in error when none
// does or its number cannot be read, so that a caller never takes drive 0 for
// a drive that was not found. A failure with one drive's interface is kept in
// error and the search goes on with the next.
std::int32_t getPhysicalDriveNumberForDisk(const _KRA_EndDeviceInfo* info, CConsolidatedError& error);
