// Asks a driver interface which dictionaries it supports and how many field
// descriptors a fields request should ask for.
#pragma once

#include "CIoctlDictionaryRequest.h"

namespace SupportedDictionariesData {

constexpr DWORD STRUCTURE_SIZE = 36;
constexpr DWORD SRB_LENGTH = 8;
constexpr DWORD OFFSET_SUPPORTED_MASK = 28;
constexpr DWORD OFFSET_MAX_FIELD_COUNT = 32;

} // namespace SupportedDictionariesData

class CIoctlSupportedDictionaries : public CIoctlDictionaryRequest {
public:
    // raidInterface: true for the RAID port signature, false for the miniport's.
    CIoctlSupportedDictionaries(HANDLE device, bool raidInterface);
    ~CIoctlSupportedDictionaries() override = default;

    // The start of the verified reply (the SRB header included). Verifies every
    // time; a failure is thrown by value.
    BYTE* GetSupportedDictionaries();
    // Words of the verified reply (through GetSupportedDictionaries).
    DWORD GetSupportedMask();
    DWORD GetMaxFieldCount();

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
};
