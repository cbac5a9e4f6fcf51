#include "sim/ByteScan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ByteScan, FindsTheFirstAndTheLastNonzeroByteAcrossBlocks) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> set; // offsets of nonzero bytes
        std::size_t from, to;
        std::optional<std::size_t> first;
        std::size_t end;
    };
    const Case cases[] = {
        {0, {}, 0, 0, std::nullopt, 0},
        {131072, {}, 32, 131072, std::nullopt, 0},
        {131072, {131071}, 32, 131072, 131071, 131072},
        {131072, {0, 40}, 32, 131072, 40, 41},
        {131072, {0, 40}, 41, 131072, std::nullopt, 41},
        {131072, {255, 256, 70000}, 0, 131072, 255, 70001},
        {131072, {70000}, 0, 70000, std::nullopt, 70001},
        {49, {33}, 33, 49, 33, 34},
        {300, {299}, 257, 300, 299, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " from " << c.from << " to " << c.to);
        std::vector<std::uint8_t> bytes(c.size, 0);
        for (std::size_t at : c.set) {
            bytes[at] = 0x80;
        }
        EXPECT_EQ(Sim::FirstNonzeroByte(bytes.data(), c.from, c.to), c.first);
        EXPECT_EQ(Sim::EndOfNonzeroBytes(bytes.data(), c.size), c.end);
    }
}

} // namespace
