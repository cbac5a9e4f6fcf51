#include "SupportedDeviceTable.h"

// Keep in step with the C API's controller list.
const SupportedDeviceEntry SupportedDeviceTable[SupportedDeviceTableSize] = {
    {"DEV_5A20", "Quarn(R) Q100 Series SATA RAID Controller"},
    {"DEV_5A22", "Quarn(R) Q200 Series SATA RAID Controller"},
    {"DEV_5A26", "Quarn(R) Q300 Series SATA RAID Controller"},
    {"DEV_5A28", "Quarn(R) Q400 Series SATA RAID Controller"},
    {"DEV_5A2A", "Quarn(R) Q500 Series SATA RAID Controller"},
    {"DEV_5A2C", "Quarn(R) Q600 Series SATA RAID Controller"},
    {"DEV_5A2E", "Quarn(R) Mobile SATA RAID Controller"},
    {"DEV_5A30", "Quarn(R) Q400 Series Secondary SATA RAID Controller"},
    {"DEV_5A32", "Quarn(R) Q600 Series Secondary SATA RAID Controller"},
    {"DEV_5B10", "Quarn(R) NVMe RAID Controller"},
    {"DEV_5B12", "Quarn(R) NVMe RAID Controller (Premium)"},
    {"DEV_5B14", "Quarn(R) Mobile NVMe RAID Controller"},
    {"DEV_5B16", "Quarn(R) Workstation NVMe RAID Controller"},
    {"DEV_5C20", "Quarn(R) Spanning Virtual RAID Controller"},
    {"DEV_5C22", "Quarn(R) Spanning Virtual RAID Controller (Standard)"},
    {"DEV_5C24", "Quarn(R) Spanning Virtual RAID Controller (Premium)"},
    {"DEV_5C26", "Quarn(R) Spanning Virtual RAID Controller (Server)"},
    {"", ""},
};
