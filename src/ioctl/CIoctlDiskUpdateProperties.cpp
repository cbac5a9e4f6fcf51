/*
 * Passes the control code and zero sizes to CIoctl, adding no behaviour.
 */
#include "CIoctlDiskUpdateProperties.h"

CIoctlDiskUpdateProperties::CIoctlDiskUpdateProperties(HANDLE device)
    : CIoctl(device, DiskUpdateProperties::IOCTL_DISK_UPDATE_PROPERTIES, 0, 0, 0) {}
