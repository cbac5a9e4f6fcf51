#include "VolumeRaidLevel.h"

namespace {

constexpr std::uint32_t FLAG_MEBO_SYNC_1 = 0x800;
constexpr std::uint32_t FLAG_MEBO_SYNC_2 = 0x400;

VolumeRaidLevel plain(std::uint32_t level) {
    return {level, level, 0};
}
VolumeRaidLevel other(std::uint32_t level, std::uint32_t meboSync = 0) {
    return {level, RaidInvalid, meboSync};
}

VolumeRaidLevel mirrored(std::uint32_t n, std::uint32_t m, std::uint32_t flags) {
    if (m != 2) {
        return {};
    }
    // Even counts from 4 up are Raid10; 3 and odd counts above it fall through to Raid1E, so n = 4
    // gives Raid10 and n = 5 Raid1E.
    if (n > 3 && n % 2 == 0) {
        return plain(Raid10);
    }
    if (n == 2) {
        // Tested first, so 0x800 wins when both flags are set.
        if ((flags & FLAG_MEBO_SYNC_1) != 0) {
            return other(RaidMebo, 1);
        }
        if ((flags & FLAG_MEBO_SYNC_2) != 0) {
            return other(RaidMebo, 2);
        }
        return plain(Raid1);
    }
    if (n == 3 || n > 3) {
        return other(Raid1E);
    }
    return {};
}

} // namespace

VolumeRaidLevel MapVolumeRaidLevel(std::uint32_t driverLevel, std::uint32_t n, std::uint32_t m,
                                   std::uint32_t flags) {
    switch (driverLevel) {
    case 0:
        if (m == 1 && n >= 2) {
            return plain(Raid0);
        }
        return n == 1 ? other(RaidSDR0) : VolumeRaidLevel{};
    case 1:
        return mirrored(n, m, flags);
    case 5:
        if (m == 1 && n >= 3) {
            return plain(Raid5);
        }
        return m >= 2 && n >= 6 ? other(Raid50) : VolumeRaidLevel{};
    case 6:
        if (m == 1 && n >= 4) {
            return plain(Raid6);
        }
        return m >= 2 && n >= 8 ? other(Raid60) : VolumeRaidLevel{};
    case 3:
        if (m == 1 && n >= 3) {
            return other(Raid3);
        }
        return m >= 2 && n >= 6 ? other(Raid30) : VolumeRaidLevel{};
    default:
        return {};
    }
}

VolumeRaidLevel mapVolumeRaidLevel(const RaidVolume& volume) {
    CIoctlRaidVolumeGroup* record = volume.GetVolumeGroup();
    if (record == nullptr) {
        return {};
    }
    return MapVolumeRaidLevel(record->GetRaidLevel(), record->GetNumMemberDisks(),
                              record->GetNumDomainsOrMirrors(), record->GetVolumeFlags());
}
