#include "CIoctlMpPci.h"

#include "platform/ByteOrder.h"

using namespace MpPci;

CIoctlMpReadPci::CIoctlMpReadPci(HANDLE device, USHORT configurationOffset)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_MINIPORT, CONTROL_CODE, 0, STRUCTURE_SIZE,
                        MINIMUM_REPLY),
      configurationOffset_(configurationOffset) {}

void CIoctlMpReadPci::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(READWRITE_PCI) CIoctlMpReadPci::_realFormatInputBuffer",
        ", sizeof(READWRITE_PCI)= ", "malloc returned null in CIoctlMpReadPci::_realFormatInputBuffer"};
    if (!allocateInput(error, texts)) {
        return;
    }
    // The length is 36 - 28 = 8: two 16-bit words for offset and width, then the 32-bit data
    // field.
    writeFrame(inBuffer_, PAYLOAD_LENGTH);
    Platform::WriteLe16(inBuffer_ + OFFSET_REGISTER_OFFSET, configurationOffset_);
    Platform::WriteLe16(inBuffer_ + OFFSET_REGISTER_LENGTH, REGISTER_LENGTH);
    Platform::WriteLe32(inBuffer_ + OFFSET_DATA, 0);
}

BYTE* CIoctlMpReadPci::GetPCIRegister() {
    return verifiedOutput("CIoctlMpReadPci::GetPCIRegister");
}
