// Setup classes and device property keys the library reads, with their
// documented values.
#pragma once

#include "Win32Types.h"

namespace Platform {

// {4D36E97B-E325-11CE-BFC1-08002BE10318}
inline constexpr GUID ScsiAdapterSetupClass = {
    0x4D36E97B, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// The device property set {A45C254E-DF1C-4EFD-8020-67D146A850E0}.
inline constexpr GUID DevicePropertySet = {
    0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}};

inline constexpr DEVPROPKEY DevicePropertyDescription = {DevicePropertySet, 2};
inline constexpr DEVPROPKEY DevicePropertyHardwareIds = {DevicePropertySet, 3};
inline constexpr DEVPROPKEY DevicePropertyService = {DevicePropertySet, 6};
inline constexpr DEVPROPKEY DevicePropertyManufacturer = {DevicePropertySet, 13};
inline constexpr DEVPROPKEY DevicePropertyPhysicalObjectName = {DevicePropertySet, 16};

} // namespace Platform
