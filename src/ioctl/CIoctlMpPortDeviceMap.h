// PORT_DEVICE_MAP: tells whether a device is attached to a port of the miniport driver.
#pragma once

#include "CIoctScsiMiniport.h"

namespace MpPortDeviceMap {

constexpr DWORD CONTROL_CODE = 0x80000A04;
constexpr DWORD STRUCTURE_SIZE = 32;
constexpr DWORD MINIMUM_REPLY = 32;
constexpr DWORD PAYLOAD_LENGTH = 4;
// Bit 0 of this reply byte: a device is attached.
constexpr DWORD OFFSET_MAP = 28;

} // namespace MpPortDeviceMap

class CIoctlMpGetPortDeviceMap : public CIoctScsiMiniport {
public:
    CIoctlMpGetPortDeviceMap(HANDLE device, UCHAR port);
    ~CIoctlMpGetPortDeviceMap() override = default;

    // The start of the reply; the map is at MpPortDeviceMap::OFFSET_MAP.
    BYTE* GetPortDeviceMap();

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
};
