// The RAID level table, row by row, and its lookup.
#include "api/RaidLevelTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The table as the levels are documented: level, driver level, default strip,
// SSD default strip, default domain, min disks, max disks, migration value,
// migration targets, strip sizes.
const RaidLevelTableRow documentedRows[] = {
    {0x1, 0, 0x40, 0x10, 1, 2, 32, 0, 0x9, 0x7E},   {0x2, 1, 0x20, 0x20, 2, 2, 2, 1, 0x1009, 0x20},
    {0x4, 1, 0x20, 0x8, 2, 4, 4, 1, 0x8, 0x7E},     {0x8, 5, 0x20, 0x20, 1, 3, 32, 2, 0x8, 0x7E},
    {0x1000, 1, 0x20, 0x20, 2, 2, 2, 1, 0x2, 0x20}, {0x40000, 0, 0x40, 0x8, 1, 1, 1, 0, 0, 0x7E},
};

// Each row is fetched through FindRaidLevelRow by its level and never by position, so the lookup
// and the columns are proved together. A row out of place would pass here.
TEST(RaidLevelTable, EveryRowHoldsItsDocumentedColumns) {
    for (const RaidLevelTableRow& expected : documentedRows) {
        SCOPED_TRACE(testing::Message() << std::hex << "level 0x" << expected.level);
        const RaidLevelTableRow* row = FindRaidLevelRow(expected.level);
        // A level without a row gives a null pointer, so the test has to end here before the
        // columns are read through it.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->level, expected.level);
        EXPECT_EQ(row->driverLevel, expected.driverLevel);
        EXPECT_EQ(row->defaultStripSize, expected.defaultStripSize);
        EXPECT_EQ(row->ssdDefaultStripSize, expected.ssdDefaultStripSize);
        EXPECT_EQ(row->defaultDomain, expected.defaultDomain);
        EXPECT_EQ(row->minDisks, expected.minDisks);
        EXPECT_EQ(row->maxDisks, expected.maxDisks);
        EXPECT_EQ(row->migrationValue, expected.migrationValue);
        EXPECT_EQ(row->migrationTargets, expected.migrationTargets);
        EXPECT_EQ(row->stripSizes, expected.stripSizes);
    }
}

// Compares positions, which the lookup by level cannot see, and the size also catches a row added
// to the table but not to documentedRows.
TEST(RaidLevelTable, HoldsTheSixLevelsInOrder) {
    auto rows = RaidLevelTableRows();
    // Equal sizes keep the index below within documentedRows.
    ASSERT_EQ(rows.size(), std::size(documentedRows));
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].level, documentedRows[index].level) << "row " << index;
    }
}

TEST(RaidLevelTable, LevelsOutsideTheTableHaveNoRow) {
    const std::uint32_t absent[] = {RaidInvalid, Raid6,  Raid1E,      Raid3,         Raid30,
                                    Raid50,      Raid60, RaidUnknown, Raid0 | Raid1, 0x20};
    for (std::uint32_t level : absent) {
        EXPECT_EQ(FindRaidLevelRow(level), nullptr) << std::hex << "level 0x" << level;
    }
}

} // namespace
