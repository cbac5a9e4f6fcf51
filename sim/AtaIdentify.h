// ATA IDENTIFY DEVICE data: 256 little-endian words, text fields in ATA string
// order (the two characters of each word swapped).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

using IdentifyData = std::array<std::uint8_t, 512>;

struct IdentifySpec {
    std::string serialNumber; // up to 20 characters, blank-padded
    std::string firmware;     // up to 8
    std::string model;        // up to 40
    std::uint64_t sectors = 0;
    bool securitySupported = true;
    bool securityEnabled = false;
    bool securityLocked = false;
};

namespace AtaIdentify {

constexpr unsigned WORD_SERIAL = 10, SERIAL_WORDS = 10;
constexpr unsigned WORD_FIRMWARE = 23, FIRMWARE_WORDS = 4;
constexpr unsigned WORD_MODEL = 27, MODEL_WORDS = 20;
constexpr unsigned WORD_SECURITY = 128;
constexpr unsigned WORD_QUEUE_DEPTH = 75, WORD_SATA_CAPABILITIES = 76;
// Words 82 (supported) and 85 (enabled): bit 1 is the security feature set.
constexpr unsigned WORD_COMMANDS_SUPPORTED = 82, WORD_COMMANDS_ENABLED = 85;
constexpr std::uint16_t COMMAND_SECURITY = 0x0002;
constexpr std::uint16_t SECURITY_SUPPORTED = 0x0001, SECURITY_ENABLED = 0x0002, SECURITY_LOCKED = 0x0004;

// Builds identify data with an integrity word that makes the checksum right.
IdentifyData Build(const IdentifySpec& wanted);
// Identify data from raw bytes; fewer than 512 are zero-padded.
IdentifyData FromBytes(const std::vector<std::uint8_t>& bytes);
// Identify data from a file of exactly 512 bytes (a dump of a real drive);
// nothing when the file cannot be read or has another size.
std::optional<IdentifyData> Load(const std::string& path);

std::uint16_t Word(const IdentifyData& data, unsigned word);
void SetWord(IdentifyData& data, unsigned word, std::uint16_t value);
// A text field in reading order (blanks kept).
std::string Text(const IdentifyData& data, unsigned firstWord, unsigned words);
// A text without leading and trailing blanks and zero bytes.
std::string Trim(const std::string& text);
// A text field, trimmed.
std::string TrimmedText(const IdentifyData& data, unsigned firstWord, unsigned words);
// The user-addressable sectors: the 48-bit count (words 100-103), else the
// 28-bit one (words 60-61).
std::uint64_t Sectors(const IdentifyData& data);
void SetText(IdentifyData& data, unsigned firstWord, unsigned words, const std::string& text);
// Sets the security status word (128) bits.
void SetSecurityState(IdentifyData& data, bool enabled, bool locked);
// Recomputes word 255: signature 0xA5 and a checksum over the 512 bytes.
// SetSecurityState keeps it right when the data has one.
void UpdateChecksum(IdentifyData& data);

} // namespace AtaIdentify
} // namespace Sim
