// Group 5: the record of one array (48 bytes), by array ordinal.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

// Gives typed access to the words of one array's record. Each value getter goes through word(),
// which passes an index to recordWord together with the name of the record getter. Indexes count
// 32-bit words, not bytes, so the 48-byte record holds words 0 to 11 and ArrayOrdinal is the last.
class CIoctlRaidArrayGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 5;
    static constexpr DWORD BUFFER_SIZE = 128;
    static constexpr DWORD DATA_LENGTH = 48;

    enum Word : unsigned {
        GroupLength = 0,
        NumDisks = 2,
        NumRaidDevs = 3,
        FreeMB = 4,
        ArrayState = 5,
        TotalMB = 6,
        WriteCache = 8,
        ArrayIdHi = 9,
        ArrayIdLo = 10,
        ArrayOrdinal = 11,
    };

    CIoctlRaidArrayGroup(HANDLE device, DWORD arrayOrdinal);
    ~CIoctlRaidArrayGroup() override;

    const DWORD* GetRaidArrayData();

    DWORD GetGroupLength() { return word(GroupLength); }
    DWORD GetNumDisks() { return word(NumDisks); }
    DWORD GetNumRaidDevs() { return word(NumRaidDevs); }
    DWORD GetFreeMB() { return word(FreeMB); }
    DWORD GetArrayState() { return word(ArrayState); }
    bool IsNormal() { return word(ArrayState) == 0; }
    DWORD GetTotalMB() { return word(TotalMB); }
    // Just the value 1 counts as on; other nonzero values read as off.
    bool IsWriteCacheOn() { return word(WriteCache) == 1; }
    // One 64-bit value, high word first.
    std::uint64_t GetArrayId() {
        // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined. High
        // word 1 and low word 2 give 0x0000000100000002.
        return (static_cast<std::uint64_t>(word(ArrayIdHi)) << 32) | word(ArrayIdLo);
    }
    DWORD GetArrayOrdinal() { return word(ArrayOrdinal); }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidArrayGroup::GetRaidArrayData", index); }
};
