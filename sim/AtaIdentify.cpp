#include "AtaIdentify.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Sim::AtaIdentify {

std::uint16_t Word(const IdentifyData& data, unsigned word) {
    return Platform::ReadLe16(data.data() + 2 * word);
}

// Leaves word 255 as it is, so a block with a checksum needs UpdateChecksum after the last change.
void SetWord(IdentifyData& data, unsigned word, std::uint16_t value) {
    Platform::WriteLe16(data.data() + 2 * word, value);
}

std::string Text(const IdentifyData& data, unsigned firstWord, unsigned words) {
    std::string text;
    for (unsigned word = firstWord; word < firstWord + words; ++word) {
        // The first character of each pair sits in the odd byte: "AB" is stored as 'B', 'A'.
        text.push_back(static_cast<char>(data[2 * word + 1]));
        text.push_back(static_cast<char>(data[2 * word]));
    }
    return text;
}

std::string Trim(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For text that is all blanks, first is the end and last the beginning, so the test yields an
    // empty string instead of an inverted range. Blanks between other characters stay.
    return first < last ? std::string(first, last) : std::string();
}

std::string TrimmedText(const IdentifyData& data, unsigned firstWord, unsigned words) {
    return Trim(Text(data, firstWord, words));
}

std::uint64_t Sectors(const IdentifyData& data) {
    std::uint64_t sectors = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // The lowest word comes first: 0x5000 in word 100 and 0x0001 in word 101 give 0x15000
        // sectors.
        sectors |= static_cast<std::uint64_t>(Word(data, 100 + i)) << (16 * i);
    }
    if (sectors == 0) {
        sectors = Word(data, 60) | static_cast<std::uint64_t>(Word(data, 61)) << 16;
    }
    return sectors;
}

void SetText(IdentifyData& data, unsigned firstWord, unsigned words, const std::string& text) {
    // Longer text is cut and shorter text padded, so the old field content is fully replaced. With
    // two words, "ABC" becomes "ABC " and is stored as 'B', 'A', ' ', 'C'.
    std::string padded = text.substr(0, 2 * words);
    padded.resize(2 * words, ' ');
    for (unsigned index = 0; index < words; ++index) {
        data[2 * (firstWord + index)] = static_cast<std::uint8_t>(padded[2 * index + 1]);
        data[2 * (firstWord + index) + 1] = static_cast<std::uint8_t>(padded[2 * index]);
    }
}

void SetSecurityState(IdentifyData& data, bool enabled, bool locked) {
    std::uint16_t word = Word(data, WORD_SECURITY);
    word = static_cast<std::uint16_t>(word & ~(SECURITY_ENABLED | SECURITY_LOCKED));
    if (enabled) {
        word |= SECURITY_ENABLED;
    }
    if (locked) {
        word |= SECURITY_LOCKED;
    }
    SetWord(data, WORD_SECURITY, word);
    // The security feature set enabled (word 85 bit 1) follows the status word.
    std::uint16_t commandsEnabled =
        static_cast<std::uint16_t>(Word(data, WORD_COMMANDS_ENABLED) & ~COMMAND_SECURITY);
    SetWord(data, WORD_COMMANDS_ENABLED, enabled ? commandsEnabled | COMMAND_SECURITY : commandsEnabled);
    // Data without an integrity word (some drives send none) keeps none.
    if (data[510] == 0xA5) {
        UpdateChecksum(data);
    }
}

void UpdateChecksum(IdentifyData& data) {
    // The signature is part of the sum, so it has to be in place before the loop.
    data[510] = 0xA5;
    unsigned sum = 0;
    for (unsigned index = 0; index < 511; ++index) {
        sum += data[index];
    }
    // Makes all 512 bytes add up to 0 modulo 256: a sum ending in 0x2C gives 0xD4.
    data[511] = static_cast<std::uint8_t>(-static_cast<int>(sum & 0xFF));
}

IdentifyData Build(const IdentifySpec& wanted) {
    IdentifyData data{};
    SetWord(data, 0, 0x0040); // fixed device, ATA
    SetText(data, WORD_SERIAL, SERIAL_WORDS, wanted.serialNumber);
    SetText(data, WORD_FIRMWARE, FIRMWARE_WORDS, wanted.firmware);
    SetText(data, WORD_MODEL, MODEL_WORDS, wanted.model);
    SetWord(data, 49, 0x0300);                     // LBA and DMA
    SetWord(data, WORD_QUEUE_DEPTH, 31);           // queue depth 32
    SetWord(data, WORD_SATA_CAPABILITIES, 0x010E); // 1.5, 3 and 6 Gb/s, native command queuing
    std::uint64_t lba28 = std::min<std::uint64_t>(wanted.sectors, 0x0FFFFFFF);
    SetWord(data, 60, static_cast<std::uint16_t>(lba28));
    SetWord(data, 61, static_cast<std::uint16_t>(lba28 >> 16));
    SetWord(data, 80, 0x01F0); // ATA-4 to ATA-8
    SetWord(data, 83, 0x4400); // 48-bit addressing
    SetWord(data, 86, 0x0400);
    for (unsigned index = 0; index < 4; ++index) {
        SetWord(data, 100 + index, static_cast<std::uint16_t>(wanted.sectors >> (16 * index)));
    }
    std::uint16_t security = wanted.securitySupported ? SECURITY_SUPPORTED : 0;
    SetWord(data, WORD_SECURITY, security);
    SetWord(data, WORD_COMMANDS_SUPPORTED, wanted.securitySupported ? COMMAND_SECURITY : 0);
    SetSecurityState(data, wanted.securityEnabled, wanted.securityLocked);
    UpdateChecksum(data);
    return data;
}

IdentifyData FromBytes(const std::vector<std::uint8_t>& bytes) {
    // Bytes past the 512th are ignored.
    IdentifyData data{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), data.size()), data.begin());
    return data;
}

std::optional<IdentifyData> Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Checked here because FromBytes would pad or cut a file of the wrong size without notice.
    if (bytes.size() != IdentifyData().size()) {
        return std::nullopt;
    }
    return FromBytes(bytes);
}

} // namespace Sim::AtaIdentify
