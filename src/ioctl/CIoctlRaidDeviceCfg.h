// Group 13: the device configuration of one volume (208 bytes), by volume ordinal.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

class CIoctlRaidDeviceCfg : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 13;
    static constexpr DWORD BUFFER_SIZE = 512;
    static constexpr DWORD DATA_LENGTH = 208;

    enum Word : unsigned {
        GroupLength = 0,
        MigrPercent = 26, // hundredths of a percent
        SizeInMB = 28,
        CacheMode = 32, // low byte
        RwhModeCode = 34,
        DeviceSerialNumber = 35,    // words 35-38, 16 bytes
        JournalingDriveSerial = 39, // words 39-43, 20 bytes
        VerifyErrors = 47,
        VerifyBadBlocks = 48,
        MasterMemberIndex = 49, // the index of the array member that is the master disk
    };

    CIoctlRaidDeviceCfg(HANDLE device, DWORD volumeOrdinal);
    // One field of the record (the setters): buffer and data length of its value.
    CIoctlRaidDeviceCfg(HANDLE device, DWORD volumeOrdinal, DWORD fieldId, DWORD bufferSize,
                        DWORD dataTransferLength);
    ~CIoctlRaidDeviceCfg() override;

    const DWORD* GetRaidDeviceConfigData();

    // The volume name as the device knows it (17-byte buffer; null: 17) and the
    // journaling drive's serial number (21-byte buffer; null: 21).
    DWORD GetDeviceSerialNumber(char* buffer);
    DWORD GetJournalingDriveSerial(char* buffer);
    DWORD GetGroupLength() { return word(GroupLength); }
    DWORD GetMigrPercent() { return word(MigrPercent); }
    DWORD GetSizeInMB() { return word(SizeInMB); }
    BYTE GetCacheMode() { return static_cast<BYTE>(word(CacheMode) & 0xFF); }
    DWORD GetRwhModeCode() { return word(RwhModeCode); }
    DWORD GetVerifyErrors() { return word(VerifyErrors); }
    DWORD GetVerifyBadBlocks() { return word(VerifyBadBlocks); }
    DWORD GetMasterMemberIndex() { return word(MasterMemberIndex); }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidDeviceCfg::GetRaidDeviceConfigData", index); }
};
