// Ping-to-locate of the SATA/AHCI miniport driver: the GET_SET_CAPABILITIES form
// with no data, asking the drive behind a port to show itself.
#pragma once

#include "CIoctlMpCapabilities.h"

namespace MpPingToLocate {

// The driver's sub-function number (this library's own).
constexpr DWORD SUBFUNCTION_PING_TO_LOCATE = 208;

} // namespace MpPingToLocate

class CIoctlMpPingToLocate : public CIoctlMpGetSetCapabilities {
public:
    CIoctlMpPingToLocate(HANDLE device, UCHAR port);
    ~CIoctlMpPingToLocate() override = default;
};
