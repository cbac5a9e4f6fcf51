#include "DemoNames.h"

#include "platform/TextConversion.h"

#include <bit>
#include <cstdio>
#include <initializer_list>
#include <iterator>

namespace DemoNames {
namespace {

struct Named {
    std::uint32_t value;
    const char* name;
};

std::string nameIn(std::initializer_list<Named> table, std::uint32_t value) {
    for (const Named& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return "value " + std::to_string(value);
}

// The name of each bit set in the mask, lowest first, separated by ", ".
std::string namesOfBits(std::uint32_t mask, std::string (*nameOf)(std::uint32_t)) {
    std::string names;
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((mask & bit) != 0) {
            names += (names.empty() ? "" : ", ") + nameOf(bit);
        }
    }
    return names;
}

} // namespace

std::string ControllerType(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "AHCI"}, {2, "SCU"}, {3, "NVME"}, {4, "HOX"}}, value);
}

std::string DeviceType(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "Controller"}, {2, "EndDevice"}}, value);
}

std::string EndDeviceType(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "Disk"}, {2, "NonDiskStorage"}, {3, "NonStorage"}}, value);
}

std::string DiskType(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "SATA"}, {2, "NVME"}, {3, "HOX"}}, value);
}

std::string DiskState(std::uint32_t value) {
    return nameIn({{0, "Unknown"},
                   {1, "Offline"},
                   {2, "Missing"},
                   {3, "Failed"},
                   {4, "SmartEventTriggered"},
                   {5, "ConfigIsUprev"},
                   {6, "Normal"},
                   {7, "Locked"},
                   {8, "ManualOffline"},
                   {9, "Unsupported"},
                   {10, "Incompatible"}},
                  value);
}

std::string DiskUsage(std::uint32_t value) {
    return nameIn({{0, "Unknown"},
                   {1, "ArrayMember"},
                   {2, "PassThru"},
                   {3, "OfflineArray"},
                   {4, "Spare"},
                   {5, "ArrayMemberReadOnlyMount"},
                   {6, "PassThruReadOnlyMount"},
                   {7, "Journaling"},
                   {8, "Accelerated"}},
                  value);
}

std::string ArrayState(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "Normal"}, {2, "Busy"}}, value);
}

std::string VolumeState(std::uint32_t value) {
    return nameIn({{0, "Unknown"},
                   {1, "Normal"},
                   {2, "Degraded"},
                   {3, "Failed"},
                   {4, "Initializing"},
                   {5, "Rebuilding"},
                   {6, "Verifying"},
                   {7, "VerifyingAndFix"},
                   {8, "GeneralMigration"},
                   {9, "Locked"},
                   {10, "Uninitialized"},
                   {11, "UnknownMapState"},
                   {12, "StateChanging"},
                   {13, "DiskReplace"},
                   {14, "UnknownMigrType"},
                   {15, "BrokenClone"},
                   {16, "NonRedundantVolumeFailedDisk"},
                   {17, "ManualNormal"},
                   {18, "ManualRecoveryNotPresent"},
                   {19, "ManualRecoveryFailed"},
                   {20, "ManualSyncing"},
                   {21, "ManualNoBackup"},
                   {22, "ManualRecoveryNotPresentNoBackup"},
                   {23, "ManualRecoveryMounted"},
                   {24, "ManualRecoveryInUse"},
                   {25, "ManualRecoveryInUseMasterNotPresent"},
                   {26, "ManualRecoveryInUseMasterFailed"},
                   {27, "ManualRecoveryInUseNoBackup"},
                   {28, "ManualRecoveryInUseMasterNotPresentNoBackup"},
                   {29, "ManualRecoveryInUseMasterMounted"},
                   {30, "ManualReverseSyncing"},
                   {31, "DCPowerSave"},
                   {32, "RecoveryNotPresent"},
                   {33, "RecoveryFailed"},
                   {34, "RecoveryInUse"},
                   {35, "Syncing"},
                   {36, "SyncPausedDCPowerSave"},
                   {37, "RecoveryNotPresentNoBackup"},
                   {38, "RecoveryInUseMasterNotPresent"},
                   {39, "RecoveryInUseMasterFailed"},
                   {40, "ReverseSyncing"},
                   {41, "RecoveryInUseDCPowerSave"},
                   {42, "RecoveryInUseMasterNotPresentNoBackup"}},
                  value);
}

// Levels are bits; the recovery volume is RaidMebo and the single-disk RAID 0 RaidSDR0.
std::string RaidLevel(std::uint32_t value) {
    return nameIn({{0x0, "RaidInvalid"},
                   {0x1, "Raid0"},
                   {0x2, "Raid1"},
                   {0x4, "Raid10"},
                   {0x8, "Raid5"},
                   {0x10, "Raid6"},
                   {0x1000, "RaidMebo"},
                   {0x2000, "Raid1E"},
                   {0x4000, "Raid3"},
                   {0x8000, "Raid30"},
                   {0x10000, "Raid50"},
                   {0x20000, "Raid60"},
                   {0x40000, "RaidSDR0"},
                   {0x80000000u, "RaidUnknown"}},
                  value);
}

std::string RaidLevels(std::uint32_t mask) {
    return mask == 0 ? "none" : namesOfBits(mask, RaidLevel);
}

std::string PhyProtocol(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "SATA"}, {2, "SMP"}, {3, "STP"}, {4, "SSP"}, {5, "NVME"}}, value);
}

// PhySpeed_1_5_GEN1 and its siblings, written as the rates they stand for.
std::string PhySpeed(std::uint32_t value) {
    return nameIn({{0, "Unknown"},
                   {1, "1.5 Gb/s (GEN1)"},
                   {2, "3.0 Gb/s (GEN2)"},
                   {3, "6.0 Gb/s (GEN3)"},
                   {4, "PCI GEN1"},
                   {5, "PCI GEN2"},
                   {6, "PCI GEN3"},
                   {7, "16.0 Gb/s (GEN4)"},
                   {8, "PCI GEN4"}},
                  value);
}

std::string WriteCachePolicy(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "Off"}, {2, "On"}}, value);
}

std::string ControllerFamily(std::uint32_t value) {
    return nameIn({{0, "Other"}, {1, "Sata"}, {2, "SecondarySata"}, {3, "Spanning"}}, value);
}

std::string PrebootType(std::uint32_t value) {
    return nameIn({{0, "Unknown"}, {1, "Legacy"}, {2, "EFI"}}, value);
}

std::string UnlockStatus(std::uint32_t value) {
    return nameIn({{1, "unlocked"}, {2, "wrong password"}, {3, "too many attempts"}}, value);
}

std::string LedState(std::uint32_t value) {
    return nameIn({{0, "off"}, {1, "on"}}, value);
}

std::string DriverDiskUsage(std::uint32_t value) {
    return nameIn(
        {{0, "array member"}, {2, "pass-through"}, {3, "offline array"}, {4, "spare"}, {5, "journaling"}},
        value);
}

std::string DriverRaidLevel(std::uint32_t value) {
    return nameIn({{0, "striped"}, {1, "mirrored"}, {5, "parity"}}, value);
}

std::string StripSize(std::uint32_t value) {
    if (value == 0) {
        return "Unknown";
    }
    // The value is the size in units of 2 kB.
    std::uint64_t kilobytes = std::uint64_t{value} * 2;
    return kilobytes < 1024 ? std::to_string(kilobytes) + " kB" : std::to_string(kilobytes / 1024) + " MB";
}

std::string StripSizes(std::uint32_t mask) {
    if (mask == 0) {
        return "none";
    }
    // Neighbouring sizes, as a driver allows them: "4 kB to 64 kB".
    std::uint32_t lowest = mask & (~mask + 1);
    std::uint32_t highest = std::uint32_t{1} << (31 - std::countl_zero(mask));
    if (mask != lowest && ((mask + lowest) & mask) == 0) {
        return StripSize(lowest) + " to " + StripSize(highest);
    }
    return namesOfBits(mask, StripSize);
}

std::string Handle(std::uint32_t handle) {
    return handle == 0 ? "none" : std::to_string(handle);
}

std::string YesNo(std::uint32_t flag) {
    return flag != 0 ? "yes" : "no";
}

std::string Progress(std::uint32_t migrProgress) {
    return std::to_string(migrProgress / 429496 / 100) + "%";
}

std::string Trimmed(const std::string& text) {
    static const std::string padding(" \t\0", 3);
    std::size_t first = text.find_first_not_of(padding);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(padding) - first + 1);
}

std::string Trimmed(const char* text) {
    return Trimmed(std::string(text == nullptr ? "" : text));
}

std::string Trimmed(const std::u16string& text) {
    return Trimmed(Platform::WideToNarrow(Platform::WideString(text.begin(), text.end())));
}

std::string Bytes(std::uint64_t bytes) {
    static const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
    double amount = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (amount >= 1000.0 && unit + 1 < std::size(units)) {
        amount /= 1000.0;
        ++unit;
    }
    char text[64];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(text, sizeof text, "%.1f %s (%llu bytes)", amount, units[unit],
                      static_cast<unsigned long long>(bytes));
    }
    return text;
}

std::string Mebibytes(std::uint64_t mebibytes) {
    return Bytes(mebibytes << 20);
}

} // namespace DemoNames
