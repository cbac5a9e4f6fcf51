// GET_SET_CAPABILITIES requests of the SATA/AHCI miniport driver: the host
// controller's AHCI information, a port's link speeds and a port's capabilities.
// The payload is a 24-byte GET_SET_CAPABILITIES header followed by the data.
#pragma once

#include "CIoctScsiMiniport.h"

namespace MpCapabilities {

constexpr DWORD CONTROL_CODE = 0x80000A00;
constexpr DWORD MINIMUM_REPLY = 28;
constexpr DWORD HEADER_SIZE = 24;                                         // GET_SET_CAPABILITIES header
constexpr DWORD STRUCTURE_SIZE = ScsiMiniport::HEADER_SIZE + HEADER_SIZE; // 52
constexpr DWORD DATA_OFFSET = STRUCTURE_SIZE;

constexpr DWORD SUBFUNCTION_AHCI_INFO = 100;
constexpr DWORD SUBFUNCTION_SPEED = 200;
constexpr DWORD SUBFUNCTION_PORT_CAPABILITIES = 204;

constexpr DWORD AHCI_INFO_DATA_SIZE = 20;
constexpr DWORD SPEED_DATA_SIZE = 6;
constexpr DWORD PORT_CAPABILITIES_DATA_SIZE = 4;

// Highest link speed a reply may carry.
constexpr USHORT MAX_SPEED = 4;

} // namespace MpCapabilities

class CIoctlMpGetSetCapabilities : public CIoctScsiMiniport {
public:
    // The fourth value is not used.
    CIoctlMpGetSetCapabilities(HANDLE device, DWORD requestParameter, DWORD bufferSize, DWORD unused,
                               DWORD subFunction, DWORD dataSize);
    ~CIoctlMpGetSetCapabilities() override = default;

    DWORD GetSubFunction() const { return subFunction_; }
    DWORD GetDataSize() const { return dataSize_; }

protected:
    // The frame's Length is dataSize + 24, or 24 alone in the legacy form.
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    // Falls back to the legacy form once when the driver fails the send with ERROR_GEN_FAILURE.
    void _realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context) override;

    DWORD subFunction_;
    DWORD dataSize_;
};

class CIoctlMpGetAhciInfo : public CIoctlMpGetSetCapabilities {
public:
    explicit CIoctlMpGetAhciInfo(HANDLE device);
    // The 20 bytes of the host controller's AHCI information.
    BYTE* GetAhciInfo();
};

class CIoctlMpSpeed : public CIoctlMpGetSetCapabilities {
public:
    CIoctlMpSpeed(HANDLE device, UCHAR port);
    // Three values: current speed, driver maximum speed, controller maximum speed.
    USHORT* GetSpeed();

protected:
    // The miniport check, then each speed must be at most MAX_SPEED.
    void _realVerify(CConsolidatedError& error) override;
};

class CIoctlMpGetPortCapabilities : public CIoctlMpGetSetCapabilities {
public:
    CIoctlMpGetPortCapabilities(HANDLE device, UCHAR port);
    // The port's capability word.
    DWORD* GetPortCapabilities();
};
