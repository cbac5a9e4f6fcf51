#include "CIoctlMpPortDeviceMap.h"

using namespace MpPortDeviceMap;

CIoctlMpGetPortDeviceMap::CIoctlMpGetPortDeviceMap(HANDLE device, UCHAR port)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_MINIPORT, CONTROL_CODE, static_cast<DWORD>(port) << 16,
                        STRUCTURE_SIZE, MINIMUM_REPLY) {}

void CIoctlMpGetPortDeviceMap::_realFormatInputBuffer(CConsolidatedError& error) {
    if (allocateInput(error, STRUCTURE_SIZE, "PORT_DEVICE_MAP", "CIoctlMpGetPortDeviceMap::_realFormatInputBuffer")) {
        writeFrame(inBuffer_, PAYLOAD_LENGTH);
    }
}

BYTE* CIoctlMpGetPortDeviceMap::GetPortDeviceMap() {
    return verifiedOutput("CIoctlMpGetPortDeviceMap::GetPortDeviceMap");
}
