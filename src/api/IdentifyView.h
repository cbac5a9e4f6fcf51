// The ATA identify data of a SATA disk as the C API reads it: 256 little-endian
// words, texts in ATA string order (the two characters of each word swapped).
#pragma once

#include "model/AhciDisk.h"

#include <cstdint>
#include <string>

class IdentifyView {
public:
    static constexpr unsigned WORD_GENERAL = 0, WORD_SERIAL = 10, SERIAL_WORDS = 10, WORD_FIRMWARE = 23,
                              FIRMWARE_WORDS = 4, WORD_MODEL = 27, MODEL_WORDS = 20, WORD_SECTORS_28 = 60,
                              WORD_QUEUE_DEPTH = 75, WORD_SATA_CAPABILITIES = 76,
                              WORD_COMMANDS_SUPPORTED = 82, WORD_FEATURES_SUPPORTED = 83,
                              WORD_COMMANDS_ENABLED = 85, WORD_FEATURES_ENABLED = 86, WORD_SECTORS_48 = 100,
                              WORD_SECURITY = 128;
    // The 28-bit count that says the 48-bit one holds the size.
    static constexpr std::uint32_t SECTORS_28_FULL = 0x0FFFFFFF;

    // The disk's identify data when its request was sent and its reply passes
    // its checks; otherwise the view is absent.
    explicit IdentifyView(const AhciDisk& disk);

    bool Present() const { return data_ != nullptr; }
    std::uint16_t Word(unsigned index) const;
    bool Bit(unsigned index, unsigned bit) const { return ((Word(index) >> bit) & 1u) != 0; }
    // A packet-interface (ATAPI) device: word 0 bit 15.
    bool IsPacketDevice() const { return Present() && Bit(WORD_GENERAL, 15); }
    // The text of the words in reading order, up to its first zero byte.
    std::string Text(unsigned firstWord, unsigned words) const;
    // User-addressable sectors: the 48-bit count when the 28-bit count is full
    // and 48-bit addressing is supported and enabled, else the 28-bit count.
    // Both words hold counts of sectors, so neither gets a sector added.
    std::uint64_t Sectors() const;

private:
    const BYTE* data_ = nullptr;
};
