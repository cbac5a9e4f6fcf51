// IOCTL_DISK_UPDATE_PROPERTIES: asks the operating system to read a physical
// drive's properties again. A plain request without buffers.
#pragma once

#include "CIoctl.h"

namespace DiskUpdateProperties {

constexpr DWORD IOCTL_DISK_UPDATE_PROPERTIES = 0x70140;

} // namespace DiskUpdateProperties

class CIoctlDiskUpdateProperties : public CIoctl {
public:
    // device: an operating-system handle of a physical drive.
    explicit CIoctlDiskUpdateProperties(HANDLE device);
    ~CIoctlDiskUpdateProperties() override = default;
};
