// The supported PCI device identifiers of the C API, each with its display name
// and controller kind; the row with identifier 0 ends every search.
#pragma once

#include <cstdint>

enum ControllerListKind : std::uint32_t {
    ControllerListKindSataRaid = 1,
    ControllerListKindNvme = 2,
    ControllerListKindSpanning = 3,
    ControllerListKindSecondarySata = 4,
};

struct ControllerListEntry {
    std::uint32_t deviceId;
    char name[256];
    std::uint32_t kind;
};

constexpr int ControllerListSize = 18;

extern const ControllerListEntry ControllerList[ControllerListSize];

// The display name of a listed device identifier, "Unknown Controller" for one
// that is not listed.
const char* ControllerListNameOf(std::uint32_t deviceId);
// The identifier is listed as a secondary SATA RAID controller.
bool IsSecondarySataController(std::uint32_t deviceId);
// The name every spanning controller is reported under: its domains have no
// PCI identity of their own.
inline constexpr char SPANNING_CONTROLLER_NAME[] = "Quarn(R) Spanning Virtual RAID Domain";
