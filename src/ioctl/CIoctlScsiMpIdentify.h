// The RAID driver's identify of a device behind it: a miniport frame whose
// Length is the 528-byte identify record.
#pragma once

#include "CIoctScsiMiniport.h"

namespace ScsiMpIdentify {

// The driver's control code (this library's own numbering).
constexpr DWORD CONTROL_CODE = 0x80000B10;
constexpr DWORD PAYLOAD_LENGTH = 528;
constexpr DWORD BUFFER_SIZE = ScsiMiniport::HEADER_SIZE + PAYLOAD_LENGTH;

} // namespace ScsiMpIdentify

class CIoctlScsiMpIdentify : public CIoctScsiMiniport {
public:
    CIoctlScsiMpIdentify(HANDLE device, DWORD requestParameter);
    ~CIoctlScsiMpIdentify() override = default;

protected:
    // The base allocation, then the frame.
    void _realFormatInputBuffer(CConsolidatedError& error) override;
};
