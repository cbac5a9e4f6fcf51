#include "RaidVersionView.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstdio>

RaidVersionView::RaidVersionView(const Controller::VersionRecord* record, std::size_t readable) {
    if (record == nullptr) {
        return;
    }
    present_ = true;
    // The cap keeps a length byte above 38 from overrunning the array. With a length of 30, bytes
    // 30 to 37 stay zero, so Features2 and Features3 read as 0.
    std::copy_n(record->begin(), std::min(readable, bytes_.size()), bytes_.begin());
}

RaidVersionView RaidVersionView::DriverOf(const Controller& controller) {
    return RaidVersionView(controller.GetRaidDriverVersion(), Controller::VERSION_SIZE);
}

RaidVersionView RaidVersionView::OptionRomOf(const Controller& controller) {
    const Controller::VersionRecord* record = controller.GetRaidOromVersion();
    return RaidVersionView(record, record == nullptr ? 0 : (*record)[OFFSET_LENGTH]);
}

std::uint16_t RaidVersionView::Word16(std::size_t offset) const {
    return Platform::ReadLe16(bytes_.data() + offset);
}

std::uint32_t RaidVersionView::Word32(std::size_t offset) const {
    return Platform::ReadLe32(bytes_.data() + offset);
}

_KRA_VersionInfo RaidVersionView::VersionInfo() const {
    return {Word16(OFFSET_MAJOR), Word16(OFFSET_MINOR), Word16(OFFSET_HOT_FIX), Word16(OFFSET_BUILD)};
}

void RaidVersionView::VersionText(char* field, std::size_t width) const {
    std::snprintf(field, width, "%d.%d.%d.%d", Word16(OFFSET_MAJOR), Word16(OFFSET_MINOR),
                  Word16(OFFSET_HOT_FIX), Word16(OFFSET_BUILD));
}

bool RaidVersionView::InBoth(const RaidVersionView& driver, const RaidVersionView& optionRom,
                             std::size_t offset, unsigned bit) {
    std::uint32_t mask = 1u << bit;
    return (driver.Word32(offset) & mask) != 0 && (optionRom.Word32(offset) & mask) != 0;
}
