#include "ControllerList.h"

// Keep in step with the device locator's supported-device table.
const ControllerListEntry ControllerList[ControllerListSize] = {
    {0x2820, "Quarn(R) Q100 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x2822, "Quarn(R) Q200 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x2826, "Quarn(R) Q300 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x2828, "Quarn(R) Q400 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x282A, "Quarn(R) Q500 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x282C, "Quarn(R) Q600 Series SATA RAID Controller", ControllerListKindSataRaid},
    {0x282E, "Quarn(R) Mobile SATA RAID Controller", ControllerListKindSataRaid},
    {0x2830, "Quarn(R) Q400 Series Secondary SATA RAID Controller", ControllerListKindSecondarySata},
    {0x2832, "Quarn(R) Q600 Series Secondary SATA RAID Controller", ControllerListKindSecondarySata},
    {0x4A10, "Quarn(R) NVMe RAID Controller", ControllerListKindNvme},
    {0x4A12, "Quarn(R) NVMe RAID Controller (Premium)", ControllerListKindNvme},
    {0x4A14, "Quarn(R) Mobile NVMe RAID Controller", ControllerListKindNvme},
    {0x4A16, "Quarn(R) Workstation NVMe RAID Controller", ControllerListKindNvme},
    {0x9A20, "Quarn(R) Spanning Virtual RAID Controller", ControllerListKindSpanning},
    {0x9A22, "Quarn(R) Spanning Virtual RAID Controller (Standard)", ControllerListKindSpanning},
    {0x9A24, "Quarn(R) Spanning Virtual RAID Controller (Premium)", ControllerListKindSpanning},
    {0x9A26, "Quarn(R) Spanning Virtual RAID Controller (Server)", ControllerListKindSpanning},
    {0, "", 0},
};
