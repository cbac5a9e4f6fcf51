// The link capabilities of an NVMe disk behind the RAID driver.
#pragma once

#include "CIoctScsiMiniport.h"

namespace NvmeLinkCapabilities {

constexpr DWORD CONTROL_CODE = 0xC351201C;
constexpr DWORD BUFFER_SIZE = 32;
constexpr DWORD MINIMUM_REPLY = 32;
constexpr DWORD PAYLOAD_LENGTH = 4;
constexpr DWORD OFFSET_CAPABILITIES = 28;

} // namespace NvmeLinkCapabilities

class GetNVMeLinkCapabilities : public CIoctScsiMiniport {
public:
    // requestParameter: the disk's parameter word.
    GetNVMeLinkCapabilities(HANDLE device, DWORD requestParameter);
    ~GetNVMeLinkCapabilities() override = default;

    // The link capabilities word.
    DWORD* GetLinkCapabilities();

protected:
    // The base allocation, then the frame.
    void _realFormatInputBuffer(CConsolidatedError& error) override;
};
