// Group 6: one member of an array (20 bytes), by array ordinal and member index.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

class CIoctlRaidArrayDiskGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 6;
    static constexpr DWORD BUFFER_SIZE = 1024;
    static constexpr DWORD DATA_LENGTH = 20;

    enum Word : unsigned {
        GroupLength = 0,
        SerialNumber = 1, // words 1-4, 16 bytes
    };

    CIoctlRaidArrayDiskGroup(HANDLE device, DWORD arrayOrdinal, DWORD memberIndex);
    ~CIoctlRaidArrayDiskGroup() override;

    const DWORD* GetRaidArrayDiskData();

    DWORD GetGroupLength() {
        return recordWord("CIoctlRaidArrayDiskGroup::GetRaidArrayDiskData", GroupLength);
    }
    // The member's serial number into a 17-byte buffer; a null buffer asks for 17.
    DWORD GetSerialNumber(char* buffer);

protected:
    void _realVerify(CConsolidatedError& error) override;
};
