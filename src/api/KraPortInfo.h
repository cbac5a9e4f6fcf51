// What the C API reports about one port: a controller-side or a disk-side entry.
#pragma once

#include "RecordLayout.h"
#include "ZulAddress.h"

#include <cstdint>

// Values of the port's localDeviceType and the phy's deviceType.
enum _KRA_DeviceType : std::uint32_t {
    KraDeviceTypeUnknown = 0,
    KraDeviceTypeController = 1,
    KraDeviceTypeEndDevice = 2,
};

struct _KRA_PortInfo {
    std::uint32_t portHandle;
    _ZUL_Address portAddress; // only the SCSI address is set
    std::uint32_t numPhys;
    std::uint32_t localDeviceType;
    std::uint32_t localDeviceHandle;
    std::uint32_t connectedToPort; // 0 when nothing is at the other end
};

KRA_RECORD_SIZE(_KRA_PortInfo, 36);
KRA_FIELD_AT(_KRA_PortInfo, portHandle, 0);
KRA_FIELD_AT(_KRA_PortInfo, portAddress, 4);
KRA_FIELD_AT(_KRA_PortInfo, numPhys, 20);
KRA_FIELD_AT(_KRA_PortInfo, localDeviceType, 24);
KRA_FIELD_AT(_KRA_PortInfo, localDeviceHandle, 28);
KRA_FIELD_AT(_KRA_PortInfo, connectedToPort, 32);
