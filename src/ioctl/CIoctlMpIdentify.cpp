#include "CIoctlMpIdentify.h"

using namespace MpIdentify;

CIoctlMpIdentify::CIoctlMpIdentify(HANDLE device, DWORD requestParameter)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_MINIPORT, CONTROL_CODE, requestParameter,
                        STRUCTURE_SIZE, MINIMUM_REPLY) {}

void CIoctlMpIdentify::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(GET_ID_DATA) CIoctlMpIdentify::_realFormatInputBuffer",
        ", sizeof(GET_ID_DATA)= ", "malloc returned null in CIoctlMpIdentify::_realFormatInputBuffer"};
    if (allocateInput(error, texts)) {
        // The frame length covers the identify data alone, 512 of the 540 bytes.
        writeFrame(inBuffer_, IDENTIFY_SIZE);
    }
}

BYTE* CIoctlMpIdentify::GetIdentifyData() {
    return verifiedOutput("CIoctlMpIdentify::GetIdentifyData") + DATA_OFFSET;
}

const char* CIoctlMpIdentify::GetSerialNumber() {
    // A nonzero first character marks the buffer as filled. Blanks count as filled, but a serial
    // starting with a zero byte is read again on each call.
    if (serialNumber_[0] != 0) {
        return serialNumber_;
    }
    const BYTE* serial = GetIdentifyData() + SERIAL_OFFSET;
    // ATA strings carry the two characters of each word swapped.
    for (DWORD index = 0; index < SERIAL_LENGTH; index += 2) {
        // Stored bytes "BA21" become "AB12". The even length keeps index + 1 inside the field, up
        // to 19 in the last round.
        serialNumber_[index] = static_cast<char>(serial[index + 1]);
        serialNumber_[index + 1] = static_cast<char>(serial[index]);
    }
    serialNumber_[SERIAL_LENGTH] = 0;
    return serialNumber_;
}
