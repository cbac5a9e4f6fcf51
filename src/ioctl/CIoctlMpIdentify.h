// GET_ID_DATA: the ATA IDENTIFY DEVICE data of a disk behind the miniport driver.
#pragma once

#include "CIoctScsiMiniport.h"

namespace MpIdentify {

constexpr DWORD CONTROL_CODE = 0x80000A01;
constexpr DWORD IDENTIFY_SIZE = 512;
constexpr DWORD STRUCTURE_SIZE = ScsiMiniport::HEADER_SIZE + IDENTIFY_SIZE; // 540
constexpr DWORD MINIMUM_REPLY = 512;
constexpr DWORD DATA_OFFSET = ScsiMiniport::HEADER_SIZE;
// Identify words 10 to 19, two characters a word.
constexpr DWORD SERIAL_OFFSET = 20;
constexpr DWORD SERIAL_LENGTH = 20;

} // namespace MpIdentify

class CIoctlMpIdentify : public CIoctScsiMiniport {
public:
    // requestParameter: the disk's address word.
    CIoctlMpIdentify(HANDLE device, DWORD requestParameter);
    ~CIoctlMpIdentify() override = default;

    // The 512 bytes of identify data.
    BYTE* GetIdentifyData();
    // The serial number, 20 characters and a terminator, blanks kept; read once
    // from the identify data and cached.
    const char* GetSerialNumber();

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;

private:
    char serialNumber_[MpIdentify::SERIAL_LENGTH + 1] = {};
};
