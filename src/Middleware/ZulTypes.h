// Identifiers, statuses and scopes of the management requests.
#pragma once

#include <compare>
#include <cstdint>

namespace ZUL {

// 16-byte identifier of a controller, array, volume or drive, as the driver sends
// it (multi-byte parts little-endian). Ordered part by part as unsigned numbers;
// bytes 8-9 are one 16-bit part, not two bytes.
struct _zul_guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint16_t Data4 = 0;
    std::uint8_t Data5[6] = {};

    static constexpr unsigned Size = 16;

    // Reads the driver's 16 bytes.
    static _zul_guid FromBytes(const std::uint8_t* bytes);
    // Writes the driver's 16 bytes.
    void ToBytes(std::uint8_t* bytes) const;
    bool IsNull() const { return *this == _zul_guid{}; }

    friend auto operator<=>(const _zul_guid&, const _zul_guid&) = default;
    friend bool operator==(const _zul_guid&, const _zul_guid&) = default;
};

// Status of a management request, from the driver's return code.
using zul_status = std::uint16_t;

inline constexpr zul_status ZulStatusSuccess = 0;
inline constexpr zul_status ZulStatusBufferTooSmall = 4;
// Set by the request itself when the driver's return code does not fit in 16 bits.
inline constexpr zul_status ZulStatusInvalidReturnCode = 5;
// Retried by session population.
inline constexpr zul_status ZulStatusRetry = 6;
// A drive that the drive query skips.
inline constexpr zul_status ZulStatusDriveSkipped = 264;

// Scope of a scoped request (bits 0-2 of the scope byte).
using zul_scope_type = std::uint8_t;

inline constexpr zul_scope_type ZulScopeController = 1;
inline constexpr zul_scope_type ZulScopeArray = 2;
inline constexpr zul_scope_type ZulScopeVolume = 3;
inline constexpr zul_scope_type ZulScopeDrive = 4;

// Type of a controller as its info entry gives it.
using zul_controller_type = std::uint8_t;

inline constexpr zul_controller_type ZulControllerSataRaid = 0;
inline constexpr zul_controller_type ZulControllerNvmeRaid = 1;
inline constexpr zul_controller_type ZulControllerSpanningRaid = 2;

// Values of the array and volume requests, passed through as the caller gives them.
using zul_strip_size = std::uint16_t;
using zul_raid_level = std::uint8_t;
using zul_rwh_policy = std::uint8_t;
using zul_volume_cache_policy = std::uint8_t;

} // namespace ZUL
