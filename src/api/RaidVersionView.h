// A controller's 38-byte RAID version record (the driver's or the option ROM's)
// as the C API reads it: a record that is missing reads as 38 zero bytes, and an
// option-ROM record shorter than 38 bytes (its length byte, byte 14) is read up
// to its length and as zeros beyond.
#pragma once

#include "KraVersionInfo.h"

#include "model/Controller.h"

#include <array>
#include <cstddef>
#include <cstdint>

class RaidVersionView {
public:
    // Byte positions of the record.
    static constexpr std::size_t OFFSET_MAJOR = 6, OFFSET_MINOR = 8, OFFSET_HOT_FIX = 10, OFFSET_BUILD = 12,
                                 OFFSET_LENGTH = 14, OFFSET_RAID_LEVELS = 16, OFFSET_STRIP_SIZES = 18,
                                 OFFSET_DISKS_PER_ARRAY = 20, OFFSET_TOTAL_DISKS = 22,
                                 OFFSET_VOLUMES_PER_ARRAY = 24, OFFSET_VOLUMES_PER_CONTROLLER = 25,
                                 OFFSET_FEATURES1 = 26, OFFSET_FEATURES2 = 30, OFFSET_FEATURES3 = 34;

    static RaidVersionView DriverOf(const Controller& controller);
    static RaidVersionView OptionRomOf(const Controller& controller);

    bool Present() const { return present_; }
    std::uint8_t Byte(std::size_t offset) const { return bytes_[offset]; }
    std::uint16_t Word16(std::size_t offset) const;
    std::uint32_t Word32(std::size_t offset) const;
    std::uint32_t Features1() const { return Word32(OFFSET_FEATURES1); }
    std::uint32_t Features2() const { return Word32(OFFSET_FEATURES2); }
    std::uint32_t Features3() const { return Word32(OFFSET_FEATURES3); }

    _KRA_VersionInfo VersionInfo() const;
    // "%d.%d.%d.%d" into a field of the width.
    void VersionText(char* field, std::size_t width) const;

    // The bit of the feature word at the offset is set in both records.
    static bool InBoth(const RaidVersionView& driver, const RaidVersionView& optionRom, std::size_t offset,
                       unsigned bit);

private:
    RaidVersionView(const Controller::VersionRecord* record, std::size_t readable);

    std::array<std::uint8_t, Controller::VERSION_SIZE> bytes_{};
    bool present_ = false;
};
