/*
 * Fixes the byte layout and the ordering of the 16-byte driver GUID. Each test builds its values
 * from raw bytes, so reading, comparing, map lookup and the null test all start from the layout
 * the driver delivers. The order compares the parts as numbers, which differs from comparing the
 * raw bytes.
 */
#include "Middleware/ZulTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>

namespace {

using Bytes = std::array<std::uint8_t, 16>;

ZUL::_zul_guid guidOf(const Bytes& bytes) {
    return ZUL::_zul_guid::FromBytes(bytes.data());
}

Bytes withByte(std::size_t index, std::uint8_t value) {
    Bytes bytes{};
    bytes[index] = value;
    return bytes;
}

TEST(ZulGuid, ReadsTheDriversLittleEndianParts) {
    // All 16 bytes differ, so a swapped or shifted part shows. Bytes 0 to 3 are 01 02 03 04 and
    // must read as 0x04030201.
    const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                         0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    ZUL::_zul_guid guid = guidOf(bytes);
    EXPECT_EQ(guid.Data1, 0x04030201u);
    EXPECT_EQ(guid.Data2, 0x0605u);
    EXPECT_EQ(guid.Data3, 0x0807u);
    EXPECT_EQ(guid.Data4, 0x0A09u);
    EXPECT_EQ(guid.Data5[0], 0x0Bu);
    EXPECT_EQ(guid.Data5[5], 0x10u);
    Bytes written{};
    guid.ToBytes(written.data());
    EXPECT_EQ(written, bytes);
    EXPECT_EQ(sizeof(ZUL::_zul_guid), 16u);
}

TEST(ZulGuid, OrdersPartByPartAsUnsignedNumbers) {
    Bytes lowNumber{}; // 32-bit part 0x00FFFFFF
    lowNumber[0] = lowNumber[1] = lowNumber[2] = 0xFF;
    struct Case {
        const char* what;
        Bytes lower;
        Bytes higher;
    };
    // In the first row the bytes 01 00 read as 0x0001 and 00 01 as 0x0100, so the first is lower,
    // although a bytewise comparison would put it last.
    const Case cases[] = {
        {"bytes 8-9 are one 16-bit part: 01 00 before 00 01", withByte(8, 0x01), withByte(9, 0x01)},
        {"the 32-bit part compares as a number, not byte by byte", lowNumber, withByte(3, 0x01)},
        {"the first part decides before later ones", withByte(15, 0xFF), withByte(0, 0x01)},
        {"the part at 4-5 before the part at 6-7", withByte(7, 0xFF), withByte(4, 0x01)},
        {"bytes compare unsigned", withByte(10, 0x7F), withByte(10, 0x80)},
        {"the six bytes in turn", withByte(15, 0xFF), withByte(14, 0x01)},
        {"the last byte decides when all else is equal", withByte(15, 0x01), withByte(15, 0x02)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZUL::_zul_guid lower = guidOf(c.lower);
        ZUL::_zul_guid higher = guidOf(c.higher);
        EXPECT_TRUE(lower < higher);
        // Testing both directions catches a comparison that answers true whichever way round it is
        // asked.
        EXPECT_FALSE(higher < lower);
        EXPECT_NE(lower, higher);
    }
}

TEST(ZulGuid, KeysAnOrderedMapByThatOrder) {
    std::map<ZUL::_zul_guid, int> map;
    // The keys go in from highest to lowest, so values coming out as 0, 1, 2 can only be due to
    // the map's ordering.
    map[guidOf(withByte(9, 0x01))] = 2;
    map[guidOf(withByte(8, 0x01))] = 1;
    map[guidOf({})] = 0;
    int expected = 0;
    for (const auto& [guid, value] : map) {
        EXPECT_EQ(value, expected++);
    }
}

TEST(ZulGuid, IsNullOnlyWhenAllBytesAreZero) {
    EXPECT_TRUE(ZUL::_zul_guid{}.IsNull());
    EXPECT_TRUE(guidOf({}).IsNull());
    for (std::size_t index = 0; index < 16; ++index) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(guidOf(withByte(index, 0x01)).IsNull());
    }
    EXPECT_EQ(guidOf(withByte(3, 7)), guidOf(withByte(3, 7)));
}

} // namespace
