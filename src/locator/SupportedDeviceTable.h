// The controllers the device locator supports: the PCI device id as a hardware
// identifier writes it ("DEV_" and four hexadecimal digits) with a display name.
// The list ends at the first row whose key is empty.
#pragma once

struct SupportedDeviceEntry {
    char key[16];
    char name[256];
};

constexpr int SupportedDeviceTableSize = 18;

extern const SupportedDeviceEntry SupportedDeviceTable[SupportedDeviceTableSize];
