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

// The names of every level set in a mask of RAID levels, separated by ", ".
std::string RaidLevels(std::uint32_t mask);

// The text without leading and trailing blanks and NUL characters.
std::string Trimmed(const std::string& text);
std::string Trimmed(const char* text);
// A UTF-16 text as UTF-8, without its padding.
std::string Trimmed(const std::u16string& text);

// "480.1 GB (480103981056 bytes)": decimal units, as disks are sold.
std::string Bytes(std::uint64_t bytes);

} // namespace DemoNames
