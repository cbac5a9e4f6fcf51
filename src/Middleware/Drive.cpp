/*
 * Keeps a drive's entry as the raw bytes of the driver and decodes fields when asked, except for
 * the capacity, which is computed once.
 */
#include "Drive.h"

#include "platform/ByteOrder.h"

#include <cstring>

namespace ZUL {

Drive::Drive(const std::uint8_t* entry) {
    std::memcpy(entry_.data(), entry, entry_.size());
    // The getters read entry_, so the copy must come first. A count of 1000 with a unit of 512
    // gives 512000.
    capacity_ = GetCapacityCount() * GetCapacityUnit();
}

_zul_guid Drive::GetIdentifier() const {
    return _zul_guid::FromBytes(entry_.data() + DriveEntry::IdentifierOffset);
}

std::string Drive::GetSerialNumber() const {
    return std::string(reinterpret_cast<const char*>(entry_.data() + DriveEntry::SerialNumberOffset),
                       DriveEntry::SerialNumberSize);
}

std::uint64_t Drive::GetCapacityCount() const {
    const std::uint8_t* count = entry_.data() + DriveEntry::CapacityCountOffset;
    // The low half comes first; the high half is widened before the shift, which would otherwise
    // lose it.
    return static_cast<std::uint64_t>(Platform::ReadLe32(count)) |
           static_cast<std::uint64_t>(Platform::ReadLe32(count + 4)) << 32;
}

std::uint32_t Drive::GetCapacityUnit() const {
    return Platform::ReadLe32(entry_.data() + DriveEntry::CapacityUnitOffset);
}

Scsi Drive::AddressFor(std::uint8_t host, std::uint8_t kind, std::uint8_t port, std::uint32_t index) {
    // Index 257 wraps to 1. On host 1, index 5 gives bus 0, target 5 for kind 3 and bus 5, target
    // 0 for kind 2.
    auto low = static_cast<std::uint8_t>(index);
    switch (kind) {
    case DriveKindTargetPerDrive:
        return Scsi(host, 0, low, 0);
    case DriveKindBusPerDrive:
        return Scsi(host, low, 0, 0);
    default:
        return Scsi(host, port, 0, 0);
    }
}

} // namespace ZUL
