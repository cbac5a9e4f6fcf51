// Group 2: the record of one volume (132 bytes), by volume ordinal.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

// Serves both as the reader of a volume record and as the base of setters that write one of its
// fields. The getters are meant for the whole-record form, since a setter's reply has no record to
// take words from.
class CIoctlRaidVolumeGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 2;
    // Exceeds DATA_LENGTH by 80 bytes (132 + 80 = 212), the same difference as in group 4 (48 + 80
    // = 128), so the two sizes have to change together.
    static constexpr DWORD BUFFER_SIZE = 212;
    static constexpr DWORD DATA_LENGTH = 132;
    static constexpr DWORD NAME_SIZE = 16;

    // Values are word indexes, so the byte offset is the index times 4: VolumeRpm starts at byte
    // 128 and ends at 132, the end of the record. Indexes 5, 11 to 19, 23, 30 and 31 have no name
    // here. The indexes also give the field numbers of the setters, so moving one changes which
    // field is written.
    enum Word : unsigned {
        GroupLength = 0,
        SerialNumber = 1, // words 1-4: the volume name
        RaidLevel = 6,
        BytesPerBlock = 7,
        SizeInMB = 8,
        StripSizeInKB = 9,
        NumMemberDisks = 10,
        NumDomainsOrMirrors = 20,
        MigrationInProgress = 21,
        StagedAction = 22,
        ArrayOrd = 24,
        VolumeStateCode = 25,
        VolumeInitState = 26,
        VolumeFlags = 27,
        VolumeUsage = 28,
        BytesPerPhysBlock = 29,
        VolumeRpm = 32,
    };

    CIoctlRaidVolumeGroup(HANDLE device, DWORD volumeOrdinal);
    // Writes one field of the volume's record (the setters).
    CIoctlRaidVolumeGroup(HANDLE device, DWORD volumeOrdinal, DWORD fieldId);
    ~CIoctlRaidVolumeGroup() override;

    const DWORD* GetRaidVolumeData();

    // The volume name: a null buffer asks for 17; 0 when size cannot hold it.
    DWORD GetSerialNumber(char* buffer, DWORD size);
    DWORD GetGroupLength() { return word(GroupLength); }
    DWORD GetRaidLevel() { return word(RaidLevel); }
    DWORD GetBytesPerBlock() { return word(BytesPerBlock); }
    DWORD GetSizeInMB() { return word(SizeInMB); }
    DWORD GetStripSizeInKB() { return word(StripSizeInKB); }
    DWORD GetNumMemberDisks() { return word(NumMemberDisks); }
    DWORD GetNumDomainsOrMirrors() { return word(NumDomainsOrMirrors); }
    bool IsMigrationInProgress() { return word(MigrationInProgress) != 0; }
    DWORD GetStagedAction() { return word(StagedAction); }
    DWORD GetArrayOrd() { return word(ArrayOrd); }
    DWORD GetVolumeStateCode() { return word(VolumeStateCode); }
    DWORD GetVolumeInitState() { return word(VolumeInitState); }
    DWORD GetVolumeFlags() { return word(VolumeFlags); }
    // Keeps the low byte only, so a word of 0x0102 gives 2.
    BYTE GetVolumeUsage() { return static_cast<BYTE>(word(VolumeUsage) & 0xFF); }
    DWORD GetBytesPerPhysBlock() { return word(BytesPerPhysBlock); }
    DWORD GetVolumeRpm() { return word(VolumeRpm); }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidVolumeGroup::GetRaidVolumeData", index); }
};
