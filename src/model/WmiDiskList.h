// The disk drives that WMI lists with a SCSI or IDE interface, and the test for
// the pre-installation environment, in which WMI is not used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WmiInterfaceType : std::uint32_t {
    Other = 0,
    Scsi = 1,
    Usb = 2,
    Ide = 3,
};

struct WmiDiskEntry {
    // The longest name kept; longer names are cut.
    static constexpr std::size_t NAME_LENGTH = 49;

    // The Win32_DiskDrive Name, a device path such as "\\.\PHYSICALDRIVE0".
    std::string name;
    WmiInterfaceType interfaceType = WmiInterfaceType::Other;
};

// Exactly "SCSI", "USB" or "IDE" (case and length must match); anything else is Other.
WmiInterfaceType InterfaceTypeFromString(const std::string& text);

// The process-wide pre-installation-environment flag: unknown until first
// tested, then PREINSTALLATION_ENVIRONMENT or NORMAL_SYSTEM for the rest of the process.
constexpr std::uint32_t PREINSTALLATION_UNKNOWN = 0xFFFFFFFFu;
constexpr std::uint32_t PREINSTALLATION_ENVIRONMENT = 0;
constexpr std::uint32_t NORMAL_SYSTEM = 1;
std::uint32_t PreinstallationFlag();

// The registry key whose presence marks the pre-installation environment.
constexpr char PREINSTALLATION_KEY[] = "System\\CurrentControlSet\\Control\\MiniNT";

// True unless the system is the pre-installation environment. Tests the registry
// once per process and keeps the answer.
bool isWmiUsable();

// The SCSI and IDE disk drives in WMI's order; empty in the pre-installation
// environment and when WMI cannot be reached (reported on standard output).
std::vector<WmiDiskEntry> GetWmiDiskList();
