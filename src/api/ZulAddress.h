// SCSI address of a disk as the C API reports it, and the address record that
// carries it in the info records.
#pragma once

#include "RecordLayout.h"

#include <compare>
#include <cstdint>

class LegacyScsiAddressMap;

namespace ZUL {
class Scsi;
}

struct _ZUL_ScsiAddress {
    std::uint8_t host;
    std::uint8_t bus;
    std::uint8_t target;
    std::uint8_t lun;

    // Ordered by host, bus, target, then lun, each an unsigned byte.
    friend auto operator<=>(const _ZUL_ScsiAddress&, const _ZUL_ScsiAddress&) = default;
    friend bool operator==(const _ZUL_ScsiAddress&, const _ZUL_ScsiAddress&) = default;

    // The process-wide map from a disk's legacy address to its current address
    // (LegacyScsiAddressMap.h). It lives as long as the library is loaded.
    static LegacyScsiAddressMap LegacyScsiToNew;

    // The current address entered for the legacy address; one never entered reads
    // as all zeros and is entered so.
    static ZUL::Scsi getNewScsiAddressFromLegacy(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                                 std::uint8_t lun);
};

// Only the SCSI address is used; the rest is reserved and stays zero.
struct _ZUL_Address {
    _ZUL_ScsiAddress scsiAddress;
    std::uint32_t reserved[3];
};

KRA_RECORD_SIZE(_ZUL_ScsiAddress, 4);
KRA_FIELD_AT(_ZUL_ScsiAddress, host, 0);
KRA_FIELD_AT(_ZUL_ScsiAddress, bus, 1);
KRA_FIELD_AT(_ZUL_ScsiAddress, target, 2);
KRA_FIELD_AT(_ZUL_ScsiAddress, lun, 3);

KRA_RECORD_SIZE(_ZUL_Address, 16);
KRA_FIELD_AT(_ZUL_Address, scsiAddress, 0);
KRA_FIELD_AT(_ZUL_Address, reserved, 4);
