// The RAID level of a volume from its record's level code, member count,
// domain or mirror count and flags.
#include "api/VolumeRaidLevel.h"

#include <gtest/gtest.h>

namespace {

// The rows are grouped by level code, and within a code the counts and flags decide. For code 1
// with 2 members and 2 domains, 0x800 gives sync setting 1 even when 0x400 is set too (0xC00),
// 0x400 alone gives 2, and no flag gives plain Raid1.
TEST(VolumeRaidLevel, EveryRowOfTheMapping) {
    struct Case {
        std::uint32_t code, members, domains, flags;
        // Expected results. A row can have a kra level and a zul of 0, as Raid50 does; 0 in both
        // means the counts fit no level, as for code 5 with 2 members.
        std::uint32_t kra, zul, mebo;
    } cases[] = {
        {0, 2, 1, 0, Raid0, Raid0, 0},
        {0, 1, 1, 0, RaidSDR0, 0, 0},
        {0, 0, 1, 0, 0, 0, 0},
        {1, 4, 2, 0, Raid10, Raid10, 0},
        {1, 2, 2, 0x800, RaidMebo, 0, 1},
        {1, 2, 2, 0xC00, RaidMebo, 0, 1},
        {1, 2, 2, 0x400, RaidMebo, 0, 2},
        {1, 2, 2, 0, Raid1, Raid1, 0},
        {1, 3, 2, 0, Raid1E, 0, 0},
        {1, 5, 2, 0, Raid1E, 0, 0},
        {1, 2, 1, 0, 0, 0, 0},
        {5, 3, 1, 0, Raid5, Raid5, 0},
        {5, 6, 2, 0, Raid50, 0, 0},
        {5, 2, 1, 0, 0, 0, 0},
        {6, 4, 1, 0, Raid6, Raid6, 0},
        {6, 8, 2, 0, Raid60, 0, 0},
        {3, 3, 1, 0, Raid3, 0, 0},
        {3, 6, 2, 0, Raid30, 0, 0},
        {7, 4, 1, 0, 0, 0, 0},
    };
    for (const Case& wanted : cases) {
        SCOPED_TRACE(testing::Message() << "code " << wanted.code << " n " << wanted.members << " m "
                                        << wanted.domains << " flags 0x" << std::hex << wanted.flags);
        VolumeRaidLevel level = MapVolumeRaidLevel(wanted.code, wanted.members, wanted.domains, wanted.flags);
        EXPECT_EQ(level.kraRaidLevel, wanted.kra);
        EXPECT_EQ(level.zulRaidLevel, wanted.zul);
        EXPECT_EQ(level.meboSyncSetting, wanted.mebo);
    }
}

} // namespace
