// A drive as its controller's driver reports it, with its current SCSI address.
#pragma once

#include "ManagementRequests.h"
#include "ZulTypes.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace ZUL {

// Drive info entry (167 bytes, little-endian, packed); other bytes are carried.
namespace DriveEntry {
inline constexpr std::uint32_t Size = DriveInfoEntrySize;
inline constexpr std::uint32_t IdentifierOffset = 0;
inline constexpr std::uint32_t SerialNumberOffset = 48;
inline constexpr std::uint32_t SerialNumberSize = 20;
inline constexpr std::uint32_t CapacityCountOffset = 116;
inline constexpr std::uint32_t CapacityUnitOffset = 124;
inline constexpr std::uint32_t KindOffset = 135;
inline constexpr std::uint32_t PortOffset = 136;
} // namespace DriveEntry

// Drive kinds that change how the SCSI address is formed.
inline constexpr std::uint8_t DriveKindBusPerDrive = 2;
inline constexpr std::uint8_t DriveKindTargetPerDrive = 3;

// Current SCSI address of a drive: host (the controller ordinal), bus, target, lun.
class Scsi {
public:
    Scsi() = default;
    Scsi(std::uint8_t hostNumber, std::uint8_t bus, std::uint8_t target, std::uint8_t lun)
        : host(hostNumber), bus_(bus), target_(target), lun_(lun) {}

    std::uint8_t GetBus() const { return bus_; }
    std::uint8_t GetTarget() const { return target_; }
    std::uint8_t GetLun() const { return lun_; }

    friend auto operator<=>(const Scsi&, const Scsi&) = default;
    friend bool operator==(const Scsi&, const Scsi&) = default;

    std::uint8_t host = 0;

private:
    std::uint8_t bus_ = 0;
    std::uint8_t target_ = 0;
    std::uint8_t lun_ = 0;
};

class Drive {
public:
    using Entry = std::array<std::uint8_t, DriveEntry::Size>;

    // Copies the 167 bytes; controller identifier and SCSI address all zeros.
    explicit Drive(const std::uint8_t* entry);

    const Entry& GetEntry() const { return entry_; }
    _zul_guid GetIdentifier() const;
    // The 20 serial-number bytes as the driver sent them (blanks and zero bytes kept).
    std::string GetSerialNumber() const;
    std::uint64_t GetCapacityCount() const;
    std::uint32_t GetCapacityUnit() const;
    std::uint8_t GetKind() const { return entry_[DriveEntry::KindOffset]; }
    std::uint8_t GetPort() const { return entry_[DriveEntry::PortOffset]; }
    // Capacity count times capacity unit, computed when the record was built.
    std::uint64_t GetCapacity() const { return capacity_; }

    const _zul_guid& GetControllerIdentifier() const { return controller_; }
    void SetControllerIdentifier(const _zul_guid& controller) { controller_ = controller; }
    const Scsi& GetScsi() const { return scsi_; }
    void SetScsi(const Scsi& scsi) { scsi_ = scsi; }

    // The address of the drive at index (low 8 bits used) on a controller:
    // kind 3 by target, kind 2 by bus, any other kind by its port.
    static Scsi AddressFor(std::uint8_t host, std::uint8_t kind, std::uint8_t port, std::uint32_t index);

private:
    Entry entry_;
    _zul_guid controller_;
    Scsi scsi_;
    std::uint64_t capacity_;
};

} // namespace ZUL
