#include "CIoctlSupportedDictionaries.h"

#include "platform/ByteOrder.h"

using namespace SupportedDictionariesData;

CIoctlSupportedDictionaries::CIoctlSupportedDictionaries(HANDLE device, bool raidInterface)
    : CIoctlDictionaryRequest(device, raidInterface, DictionaryRequest::CONTROL_CODE_SUPPORTED_DICTIONARIES,
                              STRUCTURE_SIZE, STRUCTURE_SIZE) {}

void CIoctlSupportedDictionaries::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(SUPPORTED_DICTIONARIES_DATA) "
        "CIoctlSupportedDictionaries::_realFormatInputBuffer",
        ", sizeof(SUPPORTED_DICTIONARIES_DATA)= ",
        "malloc returned null in CIoctlSupportedDictionaries::_realFormatInputBuffer"};
    if (!allocateDictionaryInput(error, STRUCTURE_SIZE, texts)) {
        return;
    }
    // Both request words are 0, as the cleared buffer holds them.
    writeFrame(inBuffer_, SRB_LENGTH);
}

BYTE* CIoctlSupportedDictionaries::GetSupportedDictionaries() {
    return verifiedOutput("CIoctlSupportedDictionaries::GetSupportedDictionaries",
                          ReplyVerification::EveryCall);
}

DWORD CIoctlSupportedDictionaries::GetSupportedMask() {
    // The bits are the DictionaryId values: a mask of 9 means the controller (1) and end device
    // (8) dictionaries.
    return Platform::ReadLe32(GetSupportedDictionaries() + OFFSET_SUPPORTED_MASK);
}

DWORD CIoctlSupportedDictionaries::GetMaxFieldCount() {
    return Platform::ReadLe32(GetSupportedDictionaries() + OFFSET_MAX_FIELD_COUNT);
}
