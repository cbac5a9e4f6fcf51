// Group 3: the record of one RAID disk (272 bytes; 268 from older drivers), by
// disk ordinal.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

class CIoctlRaidDiskGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 3;
    static constexpr DWORD BUFFER_SIZE = 512;
    static constexpr DWORD DATA_LENGTH = 272;
    // The record of older drivers, which lacks VekConnected.
    static constexpr DWORD SHORT_DATA_LENGTH = 268;
    static constexpr DWORD NO_ARRAY = 0xFFFFFFFF;

    enum Word : unsigned {
        GroupLength = 0,
        SerialNumber = 1, // words 1-5, 20 bytes
        TotalBlocksLo = 6,
        FreeBlocksLo = 7,
        MemberCheckbox = 12,
        JdCheckbox = 13,
        IsR10A = 14,
        IsR10B = 15,
        SystemDisk = 16,
        DiskStateFlags = 17,
        AddressByte0 = 19, // low byte read
        AddressByte1 = 20, // low byte read
        StagedAction = 22,
        Text16 = 24,           // words 24-27, 16 bytes
        ModelNumber = 28,      // words 28-37, 40 bytes
        FirmwareRevision = 42, // words 42-43, 8 bytes
        WriteCacheEnabled = 44,
        NumPartitions = 46,
        ArrayOrd = 47,
        DiskUsageCode = 48,
        BlockSize = 49,
        PhysBlockSize = 50,
        MediaType = 57,
        TotalBlocksHi = 58,
        FreeBlocksHi = 59,
        LedState = 60,
        SystemIoBusNumber = 61,
        PciSlotNumber = 62,
        VekConnected = 67,
    };

    // dataTransferLength: DATA_LENGTH, or SHORT_DATA_LENGTH for older drivers.
    CIoctlRaidDiskGroup(HANDLE device, DWORD diskOrdinal, DWORD dataTransferLength = DATA_LENGTH);
    // Writes one field of the disk's record (the setters).
    CIoctlRaidDiskGroup(HANDLE device, DWORD diskOrdinal, DWORD fieldId, RaidConfig::SetRequestTag);
    ~CIoctlRaidDiskGroup() override;

    const DWORD* GetRaidDiskData();

    // Texts (see CIoctlRaidGetSetConfig::copyRecordText): serial number (null buffer:
    // 21), model number (41-byte buffer, null: 41), firmware revision (9-byte
    // buffer, null: 9), the 16-byte text (16-byte buffer, so a text of 16
    // characters is not copied; null: 17).
    DWORD GetSerialNumber(char* buffer, DWORD size);
    DWORD GetModelNumber(char* buffer);
    DWORD GetFirmwareRevision(char* buffer);
    DWORD GetText16(char* buffer);

    DWORD GetGroupLength() { return word(GroupLength); }
    std::uint64_t GetTotalBlocks() { return wide(TotalBlocksHi, TotalBlocksLo); }
    std::uint64_t GetFreeBlocks() { return wide(FreeBlocksHi, FreeBlocksLo); }
    DWORD GetMemberCheckbox() { return word(MemberCheckbox); }
    DWORD GetJdCheckbox() { return word(JdCheckbox); }
    bool GetIsR10A() { return word(IsR10A) != 0; }
    bool GetIsR10B() { return word(IsR10B) != 0; }
    bool IsSystemDisk() { return word(SystemDisk) == 1; }
    DWORD GetDiskStateFlags() { return word(DiskStateFlags); }
    BYTE GetAddressByte0() { return static_cast<BYTE>(word(AddressByte0) & 0xFF); }
    BYTE GetAddressByte1() { return static_cast<BYTE>(word(AddressByte1) & 0xFF); }
    DWORD GetStagedAction() { return word(StagedAction); }
    bool IsWriteCacheEnabled() { return word(WriteCacheEnabled) != 0; }
    DWORD GetNumPartitions() { return word(NumPartitions); }
    DWORD GetArrayOrd() { return word(ArrayOrd); }
    bool HasArray() { return GetArrayOrd() != NO_ARRAY; }
    DWORD GetDiskUsageCode() { return word(DiskUsageCode); }
    DWORD GetBlockSize() { return word(BlockSize); }
    DWORD GetPhysBlockSize() { return word(PhysBlockSize); }
    DWORD GetMediaType() { return word(MediaType); }
    bool IsSolidState() { return word(MediaType) == 1; }
    DWORD GetLedState() { return word(LedState); }
    DWORD GetSystemIoBusNumber() { return word(SystemIoBusNumber); }
    DWORD GetPciSlotNumber() { return word(PciSlotNumber); }
    // False in the shorter record, which does not carry the word.
    bool IsVekConnected() { return word(VekConnected) != 0; }
    // Any word of the record (such as 56 and 63 to 66); 0 beyond the record.
    DWORD GetWord(unsigned index) { return word(index); }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidDiskGroup::GetRaidDiskData", index); }
    std::uint64_t wide(unsigned high, unsigned low) {
        return (static_cast<std::uint64_t>(word(high)) << 32) | word(low);
    }
};
