// PCI identity of a controller.
#pragma once

#include "RecordLayout.h"

#include <cstdint>

// The two single-byte fields sit next to each other, so each 16-bit field falls on an even offset
// and the record fills its ten bytes (2+2+2+1+1+2) without padding.
struct _ZUL_HardwareVersion {
    std::uint16_t vendorId;
    std::uint16_t deviceId;
    std::uint16_t subSystemId;
    std::uint8_t hardwareRevisionId;
    std::uint8_t subClassCode;
    std::uint16_t subVendorId;
};

KRA_RECORD_SIZE(_ZUL_HardwareVersion, 10);
KRA_FIELD_AT(_ZUL_HardwareVersion, vendorId, 0);
KRA_FIELD_AT(_ZUL_HardwareVersion, deviceId, 2);
KRA_FIELD_AT(_ZUL_HardwareVersion, subSystemId, 4);
KRA_FIELD_AT(_ZUL_HardwareVersion, hardwareRevisionId, 6);
KRA_FIELD_AT(_ZUL_HardwareVersion, subClassCode, 7);
KRA_FIELD_AT(_ZUL_HardwareVersion, subVendorId, 8);
