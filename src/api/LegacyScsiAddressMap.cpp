#include "LegacyScsiAddressMap.h"

#include "platform/ProcessState.h"

LegacyScsiAddressMap _ZUL_ScsiAddress::LegacyScsiToNew;

void ResetLegacyScsiAddressMap() {
    std::lock_guard<std::mutex> guard(_ZUL_ScsiAddress::LegacyScsiToNew.lock_);
    _ZUL_ScsiAddress::LegacyScsiToNew.entries_.clear();
}

namespace {

// Registers the reset once, during static initialisation of this source file.
const bool resetRegistered = Platform::RegisterProcessStateReset(&ResetLegacyScsiAddressMap);

} // namespace

void LegacyScsiAddressMap::Set(const _ZUL_ScsiAddress& legacy, const ZUL::Scsi& current) {
    (void)resetRegistered;
    std::lock_guard<std::mutex> guard(lock_);
    entries_[legacy] = current;
}

ZUL::Scsi LegacyScsiAddressMap::Lookup(const _ZUL_ScsiAddress& legacy) {
    std::lock_guard<std::mutex> guard(lock_);
    // The subscript inserts a missing key, so even a lookup can modify the map; hence this method
    // is not const.
    return entries_[legacy];
}

LegacyScsiAddressMap::Entries LegacyScsiAddressMap::Snapshot() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

ZUL::Scsi _ZUL_ScsiAddress::getNewScsiAddressFromLegacy(std::uint8_t host, std::uint8_t bus,
                                                        std::uint8_t target, std::uint8_t lun) {
    return LegacyScsiToNew.Lookup(_ZUL_ScsiAddress{host, bus, target, lun});
}
