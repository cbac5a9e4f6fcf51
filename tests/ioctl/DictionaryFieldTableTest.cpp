/*
 * Compares the constant field tables of the dictionaries with values written out by hand. A row
 * holds a field id, a size code and a mask of interfaces, and the code becomes a byte count
 * through ValueSize, so the table tests depend on the mapping checked first. The controller table
 * is compared row by row, the other three by row count, id pattern and a few samples. Nothing is
 * modified, so the tests can run in any order.
 */
#include "ioctl/DictionaryFieldTable.h"

#include <gtest/gtest.h>

namespace {

TEST(DictionaryFieldTable, SizeCodesGiveTheirByteSizes) {
    struct Case {
        std::uint32_t code;
        std::uint32_t bytes;
    };
    // Codes 0 to 3 give 1, 2, 4 and 8 bytes and codes 4 to 7 repeat them. Codes 8 to 11 go on
    // doubling from 16 to 128, and 13 jumps to 512. Codes without a size, including 12 between two
    // valid ones, give 0.
    const Case cases[] = {{0, 1},  {4, 1},    {1, 2},  {5, 2},         {2, 4},   {6, 4},
                          {3, 8},  {7, 8},    {8, 16}, {9, 32},        {10, 64}, {11, 128},
                          {12, 0}, {13, 512}, {14, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DictionaryFieldTable::ValueSize(c.code), c.bytes);
    }
}

TEST(DictionaryFieldTable, ControllerTableHasTenRowsInTableOrder) {
    struct Row {
        std::uint32_t id;
        std::uint32_t bytes;
        std::uint32_t mask;
    };
    // The rows are not sorted by id: the one ending in 0008 comes fourth, before 0003. The low
    // word of a controller field id therefore cannot serve as its row index.
    const Row expected[] = {
        {0x434F0000, 64, 1}, {0x434F0001, 64, 1}, {0x434F0002, 64, 1}, {0x434F0008, 512, 1},
        {0x434F0003, 4, 2},  {0x434F0004, 1, 1},  {0x434F0005, 1, 1},  {0x434F0006, 4, 1},
        {0x434F0007, 4, 1},  {0x434F0009, 1, 1},
    };
    ASSERT_EQ(DictionaryFieldTable::ControllerRowCount(), 10u);
    const DictionaryFieldTableRow* rows = DictionaryFieldTable::ControllerRows();
    for (std::size_t index = 0; index < 10; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(rows[index].fieldId, expected[index].id);
        EXPECT_EQ(DictionaryFieldTable::ValueSize(rows[index].sizeCode), expected[index].bytes);
        EXPECT_EQ(rows[index].interfaceMask, expected[index].mask);
    }
}

TEST(DictionaryFieldTable, ControllerTableHasNineRaidPortFieldsAndOneMiniportField) {
    // The nine are the rows with mask 1 and the single one is 0x434F0003 with mask 2.
    EXPECT_EQ(DictionaryFieldTable::ControllerFieldCount(DICTIONARY_INTERFACE_RAID_PORT), 9u);
    EXPECT_EQ(DictionaryFieldTable::ControllerFieldCount(DICTIONARY_INTERFACE_MINIPORT), 1u);
}

TEST(DictionaryFieldTable, OtherTablesCarryTheirFieldsWithTheirPrefixes) {
    struct Table {
        const char* name;
        std::size_t rows;
        const DictionaryFieldTableRow* first;
        std::uint32_t prefix;
    };
    const Table tables[] = {
        {"port", DictionaryFieldTable::PortRowCount(), DictionaryFieldTable::PortRows(), 0x504F0000},
        {"end device", DictionaryFieldTable::EndDeviceRowCount(), DictionaryFieldTable::EndDeviceRows(),
         0x45440000},
        {"phy", DictionaryFieldTable::PhyRowCount(), DictionaryFieldTable::PhyRows(), 0x50480000},
    };
    // Runs parallel to the tables array, so both have to keep the same order.
    const std::size_t expectedRows[] = {3, 15, 14};
    for (std::size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(tables[t].name);
        ASSERT_EQ(tables[t].rows, expectedRows[t]);
        for (std::size_t index = 0; index < tables[t].rows; ++index) {
            // Unlike in the controller table, the low word of the id here equals the row index.
            EXPECT_EQ(tables[t].first[index].fieldId, tables[t].prefix | static_cast<std::uint32_t>(index));
        }
    }
    // Spot checks of sizes and interfaces.
    EXPECT_EQ(DictionaryFieldTable::ValueSize(DictionaryFieldTable::PortRows()[1].sizeCode), 8u);
    EXPECT_EQ(DictionaryFieldTable::ValueSize(DictionaryFieldTable::EndDeviceRows()[2].sizeCode), 32u);
    // Mask 3 joins bits 1 and 2, so this field belongs to both interfaces.
    EXPECT_EQ(DictionaryFieldTable::EndDeviceRows()[4].interfaceMask, 3u);
    EXPECT_EQ(DictionaryFieldTable::ValueSize(DictionaryFieldTable::PhyRows()[2].sizeCode), 2u);
    EXPECT_EQ(DictionaryFieldTable::PhyRows()[13].interfaceMask, 1u);
}

} // namespace
