// What the example programs print for the library's values: the names of the
// enumeration values as the records name them (without the family prefix, so
// DiskStateNormal prints as "Normal"), texts without their padding, sizes a
// person can read. The C API and the facade share the numbers, so one table
// serves both. A value without a name prints as its number.
#pragma once

#include <cstdint>
#include <string>

namespace DemoNames {

std::string ControllerType(std::uint32_t value);
std::string DeviceType(std::uint32_t value);
std::string EndDeviceType(std::uint32_t value);
std::string DiskType(std::uint32_t value);
std::string DiskState(std::uint32_t value);
std::string DiskUsage(std::uint32_t value);
std::string ArrayState(std::uint32_t value);
std::string VolumeState(std::uint32_t value);
std::string RaidLevel(std::uint32_t value);
std::string PhyProtocol(std::uint32_t value);
std::string PhySpeed(std::uint32_t value);
std::string WriteCachePolicy(std::uint32_t value);
std::string ControllerFamily(std::uint32_t value);
std::string PrebootType(std::uint32_t value);
// The answer "status" of the data source's DiskUnlock action.
std::string UnlockStatus(std::uint32_t value);
// A disk's locate LED as the RAID driver reports it.
std::string LedState(std::uint32_t value);
// The RAID driver's own codes in its configuration records: a disk's usage and
// a volume's level (one code serves RAID 1, 10 and 1E, told apart by the disks).
std::string DriverDiskUsage(std::uint32_t value);
std::string DriverRaidLevel(std::uint32_t value);

// A strip size value (StripSize2kB 1, one bit per doubling) as "64 kB".
std::string StripSize(std::uint32_t value);
// The sizes of a mask of strip size values: "4 kB to 64 kB" for neighbouring
// sizes, else each, separated by ", ".
std::string StripSizes(std::uint32_t mask);

// The names of every level set in a mask of RAID levels, separated by ", ".
std::string RaidLevels(std::uint32_t mask);

// A handle, or "none" for 0 (no object).
std::string Handle(std::uint32_t handle);
// "yes" or "no" for a flag word.
std::string YesNo(std::uint32_t flag);
// A volume's migration progress (hundredths of a percent, in units of 429496) as "75%".
std::string Progress(std::uint32_t migrProgress);

// The text without leading and trailing blanks and NUL characters.
std::string Trimmed(const std::string& text);
std::string Trimmed(const char* text);
// A UTF-16 text as UTF-8, without its padding.
std::string Trimmed(const std::u16string& text);

// "480.1 GB (480103981056 bytes)": decimal units, as disks are sold.
std::string Bytes(std::uint64_t bytes);
// A size the driver counts in MiB (2^20 bytes), written as Bytes writes it.
std::string Mebibytes(std::uint64_t mebibytes);

} // namespace DemoNames
