#include "CIoctlMpPingToLocate.h"

CIoctlMpPingToLocate::CIoctlMpPingToLocate(HANDLE device, UCHAR port)
    : CIoctlMpGetSetCapabilities(device, static_cast<DWORD>(port) << 16, MpCapabilities::STRUCTURE_SIZE, 0,
                                 MpPingToLocate::SUBFUNCTION_PING_TO_LOCATE, 0) {}
