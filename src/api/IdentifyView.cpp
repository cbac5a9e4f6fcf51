/*
 * Reads ATA identify words through a borrowed pointer; no copy is made, so the disk's identify
 * data must outlive the view. Text and Sectors go through Word, whose 0 for absent data gives an
 * empty text and 0 sectors.
 */
#include "IdentifyView.h"

#include "PortView.h"

#include "platform/ByteOrder.h"

namespace {

constexpr unsigned BIT_48_BIT_ADDRESSING = 10;

} // namespace

IdentifyView::IdentifyView(const AhciDisk& disk) {
    CIoctlMpIdentify* identify = disk.GetIdentify();
    if (PortView::Readable(identify)) {
        data_ = identify->GetIdentifyData();
    }
}

std::uint16_t IdentifyView::Word(unsigned index) const {
    if (data_ == nullptr || index >= MpIdentify::IDENTIFY_SIZE / 2) {
        return 0;
    }
    return Platform::ReadLe16(data_ + index * 2);
}

std::string IdentifyView::Text(unsigned firstWord, unsigned words) const {
    std::string text;
    for (unsigned index = firstWord; index < firstWord + words; ++index) {
        std::uint16_t word = Word(index);
        // High byte first: the stored bytes 42 41 read as word 0x4142 and give "AB".
        text.push_back(static_cast<char>(word >> 8));
        text.push_back(static_cast<char>(word & 0xFF));
    }
    return text.substr(0, text.find('\0'));
}

std::uint64_t IdentifyView::Sectors() const {
    std::uint32_t sectors28 = static_cast<std::uint32_t>(Word(WORD_SECTORS_28)) |
                              static_cast<std::uint32_t>(Word(WORD_SECTORS_28 + 1)) << 16;
    if (sectors28 == SECTORS_28_FULL && Bit(WORD_FEATURES_SUPPORTED, BIT_48_BIT_ADDRESSING) &&
        Bit(WORD_FEATURES_ENABLED, BIT_48_BIT_ADDRESSING)) {
        // Low word first: words 100 to 103 supply bits 0-15 up to 48-63, so a 1 in word 101 adds
        // 65536 sectors.
        std::uint64_t sectors48 = 0;
        for (unsigned part = 0; part < 4; ++part) {
            sectors48 |= static_cast<std::uint64_t>(Word(WORD_SECTORS_48 + part)) << (16 * part);
        }
        return sectors48;
    }
    return sectors28;
}
