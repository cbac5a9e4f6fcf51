// Group 10: the device information of one volume (24 bytes), by volume ordinal.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

// Gives typed access to one volume's information record, whose 24 bytes are words 0 to 5. The
// value getters go through word(), so a reply that fails verification is reported from there.
// IsSystemVolume tests bit 0 alone: flags of 0x5 give true, 0x4 gives false.
class CIoctlRaidDeviceInfo : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 10;
    static constexpr DWORD BUFFER_SIZE = 512;
    static constexpr DWORD DATA_LENGTH = 24;
    static constexpr DWORD FLAG_SYSTEM_VOLUME = 0x1;

    enum Word : unsigned {
        GroupLength = 0,
        BlockSize = 1,
        DeviceFlags = 4,
    };

    CIoctlRaidDeviceInfo(HANDLE device, DWORD volumeOrdinal);
    ~CIoctlRaidDeviceInfo() override;

    const DWORD* GetRaidDeviceInfoData();

    DWORD GetGroupLength() { return word(GroupLength); }
    DWORD GetBlockSize() { return word(BlockSize); }
    DWORD GetDeviceFlags() { return word(DeviceFlags); }
    bool IsSystemVolume() { return (word(DeviceFlags) & FLAG_SYSTEM_VOLUME) != 0; }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidDeviceInfo::GetRaidDeviceInfoData", index); }
};
