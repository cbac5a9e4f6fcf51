// Finds the operating system's physical drive that reports a given serial number
// in the unit serial number page of its SCSI inquiry data.
#pragma once

#include "platform/Win32Types.h"

#include <cstdint>

namespace DeviceLocator {

// Drives "\\.\PHYSICALDRIVE0" to "\\.\PHYSICALDRIVE73" are searched.
constexpr int LAST_PHYSICAL_DRIVE = 73;
// The longest serial number a drive may report and still be considered.
constexpr std::size_t MAX_DRIVE_SERIAL_LENGTH = 32;

// Returns the drive whose serial number equals the given one exactly, open for
// reading and writing (the caller closes it), or INVALID_HANDLE_VALUE. Outside
// the pre-installation environment only drives that WMI lists are tried, from
// drive 0 up to the first one it does not list. A null or empty serial matches
// no drive.
HANDLE FindPhysicalDriveBySerial(const char* serial);

} // namespace DeviceLocator
