// READWRITE_PCI: reads one 16-bit register of the controller's PCI configuration space.
#pragma once

#include "CIoctScsiMiniport.h"

namespace MpPci {

constexpr DWORD CONTROL_CODE = 0x80000A02;
constexpr DWORD STRUCTURE_SIZE = 36;
constexpr DWORD MINIMUM_REPLY = 36;
constexpr DWORD PAYLOAD_LENGTH = 8;
constexpr DWORD OFFSET_REGISTER_OFFSET = 28;
constexpr DWORD OFFSET_REGISTER_LENGTH = 30;
constexpr DWORD OFFSET_DATA = 32;
constexpr USHORT REGISTER_LENGTH = 2;

} // namespace MpPci

class CIoctlMpReadPci : public CIoctScsiMiniport {
public:
    CIoctlMpReadPci(HANDLE device, USHORT configurationOffset);
    ~CIoctlMpReadPci() override = default;

    // The start of the reply; the register value is at MpPci::OFFSET_DATA.
    BYTE* GetPCIRegister();

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;

private:
    USHORT configurationOffset_;
};
