#include "SupportedDeviceTable.h"

// Keep in step with the C API's controller list.
const SupportedDeviceEntry SupportedDeviceTable[SupportedDeviceTableSize] = {
    {"DEV_2820", "Quarn(R) Q100 Series SATA RAID Controller"},
    {"DEV_2822", "Quarn(R) Q200 Series SATA RAID Controller"},
    {"DEV_2826", "Quarn(R) Q300 Series SATA RAID Controller"},
    {"DEV_2828", "Quarn(R) Q400 Series SATA RAID Controller"},
    {"DEV_282A", "Quarn(R) Q500 Series SATA RAID Controller"},
    {"DEV_282C", "Quarn(R) Q600 Series SATA RAID Controller"},
    {"DEV_282E", "Quarn(R) Mobile SATA RAID Controller"},
    {"DEV_2830", "Quarn(R) Q400 Series Secondary SATA RAID Controller"},
    {"DEV_2832", "Quarn(R) Q600 Series Secondary SATA RAID Controller"},
    {"DEV_4A10", "Quarn(R) NVMe RAID Controller"},
    {"DEV_4A12", "Quarn(R) NVMe RAID Controller (Premium)"},
    {"DEV_4A14", "Quarn(R) Mobile NVMe RAID Controller"},
    {"DEV_4A16", "Quarn(R) Workstation NVMe RAID Controller"},
    {"DEV_9A20", "Quarn(R) Spanning Virtual RAID Controller"},
    {"DEV_9A22", "Quarn(R) Spanning Virtual RAID Controller (Standard)"},
    {"DEV_9A24", "Quarn(R) Spanning Virtual RAID Controller (Premium)"},
    {"DEV_9A26", "Quarn(R) Spanning Virtual RAID Controller (Server)"},
    {"", ""},
};
