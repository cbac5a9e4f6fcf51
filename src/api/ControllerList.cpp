/*
 * Holds the table of supported controllers and answers questions about a device identifier from
 * it. Both public lookups go through entryOf, a linear search that stops at the closing row with
 * identifier 0, and each turns a missing entry into its own default. A new row therefore belongs
 * before the closing row, and ControllerListSize has to grow with it.
 */
#include "ControllerList.h"

// Keep in step with the device locator's supported-device table.
const ControllerListEntry ControllerList[ControllerListSize] = {
    {0x5A20, "Quarn(R) Q100 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A22, "Quarn(R) Q200 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A26, "Quarn(R) Q300 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A28, "Quarn(R) Q400 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A2A, "Quarn(R) Q500 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A2C, "Quarn(R) Q600 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A2E, "Quarn(R) Mobile SATA RAID Controller", ControllerListKindSataRaid},
    {0x5A30, "Quarn(R) Q400 Series Secondary SATA RAID Controller", ControllerListKindSecondarySata},
    {0x5A32, "Quarn(R) Q600 Series Secondary SATA RAID Controller", ControllerListKindSecondarySata},
    {0x5B10, "Quarn(R) NVMe RAID Controller", ControllerListKindNvme},
    {0x5B12, "Quarn(R) NVMe RAID Controller (Premium)", ControllerListKindNvme},
    {0x5B14, "Quarn(R) Mobile NVMe RAID Controller", ControllerListKindNvme},
    {0x5B16, "Quarn(R) Workstation NVMe RAID Controller", ControllerListKindNvme},
    {0x5C20, "Quarn(R) Spanning Virtual RAID Controller", ControllerListKindSpanning},
    {0x5C22, "Quarn(R) Spanning Virtual RAID Controller (Standard)", ControllerListKindSpanning},
    {0x5C24, "Quarn(R) Spanning Virtual RAID Controller (Premium)", ControllerListKindSpanning},
    {0x5C26, "Quarn(R) Spanning Virtual RAID Controller (Server)", ControllerListKindSpanning},
    {0, "", 0},
};

namespace {

const ControllerListEntry* entryOf(std::uint32_t deviceId) {
    for (const ControllerListEntry& entry : ControllerList) {
        // The end test comes before the comparison, so a search for identifier 0 finds nothing
        // instead of returning the closing row with its blank name.
        if (entry.deviceId == 0) {
            break;
        }
        if (entry.deviceId == deviceId) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// The result points into the constant table or at a literal, so it stays valid for the whole run
// and the caller must not free it. 0x5B10 gives the NVMe RAID name, while 0 gives the default.
const char* ControllerListNameOf(std::uint32_t deviceId) {
    const ControllerListEntry* entry = entryOf(deviceId);
    return entry != nullptr ? entry->name : "Unknown Controller";
}

bool IsSecondarySataController(std::uint32_t deviceId) {
    const ControllerListEntry* entry = entryOf(deviceId);
    // An identifier that is not listed counts as not secondary; 0x5A30 is listed as secondary,
    // 0x5A28 is not.
    return entry != nullptr && entry->kind == ControllerListKindSecondarySata;
}
