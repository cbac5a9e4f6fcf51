#include "CIoctlMpPortDeviceMap.h"

using namespace MpPortDeviceMap;

CIoctlMpGetPortDeviceMap::CIoctlMpGetPortDeviceMap(HANDLE device, UCHAR port)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_MINIPORT, CONTROL_CODE,
                        static_cast<DWORD>(port) << 16, STRUCTURE_SIZE, MINIMUM_REPLY) {}

void CIoctlMpGetPortDeviceMap::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(PORT_DEVICE_MAP) "
        "CIoctlMpGetPortDeviceMap::_realFormatInputBuffer",
        ", sizeof(PORT_DEVICE_MAP)= ",
        "malloc returned null in CIoctlMpGetPortDeviceMap::_realFormatInputBuffer"};
    if (allocateInput(error, texts)) {
        writeFrame(inBuffer_, PAYLOAD_LENGTH);
    }
}

BYTE* CIoctlMpGetPortDeviceMap::GetPortDeviceMap() {
    return verifiedOutput("CIoctlMpGetPortDeviceMap::GetPortDeviceMap");
}
