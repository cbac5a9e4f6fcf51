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
