// Common ground of the three driver dictionary requests: miniport requests to the
// RAID port interface ("VyreRdpt") or the miniport interface ("QuarnTmp") whose
// expected ReturnCode is 0.
#pragma once

#include "CIoctScsiMiniport.h"

namespace DictionaryRequest {

constexpr DWORD CONTROL_CODE_SUPPORTED_DICTIONARIES = 0x90000A02;
constexpr DWORD CONTROL_CODE_DICTIONARY_FIELDS = 0x90000A03;
constexpr DWORD CONTROL_CODE_DICTIONARY_VALUES = 0x90000A04;

} // namespace DictionaryRequest

class CIoctlDictionaryRequest : public CIoctScsiMiniport {
public:
    CIoctlDictionaryRequest(HANDLE device, bool raidInterface, DWORD controlCode, DWORD bufferSize,
                            DWORD minimumReply);
    ~CIoctlDictionaryRequest() override = default;

    bool IsRaidInterface() const { return raidInterface_; }

protected:
    // Sets the expected ReturnCode, checks the input size against the request's
    // minimum (the texts show the structure's own size) and allocates the input
    // cleared. Returns false with the error set on failure.
    bool allocateDictionaryInput(CConsolidatedError& error, std::uint64_t minimum,
                                 const ScsiMiniport::InputTexts& texts);

    // Fails a reply that does not bound itself: 0xA0040401 with the message, and the
    // reply no longer counts as verified.
    void rejectReply(CConsolidatedError& error, const char* message);

    bool raidInterface_;
};
