// The rules that turn a RAID disk record's flags and codes into the states and
// usages of the end-device record, and the ways serial numbers are compared.
#include "api/DiskStateRules.h"
#include "api/SerialNumberMatch.h"
#include "api/VolumeNameRepair.h"

#include <gtest/gtest.h>

namespace {

// A flag word and the two codes it must give. The codes agree in these cases except for an
// incompatible disk, which is 10 in one numbering and 9 in the other, so neither can stand in for
// the other.
struct StateCase {
    const char* name;
    DWORD flags;
    std::uint32_t state;
    std::uint32_t kraDiskState;
};

class DiskStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(DiskStateTest, TheFirstRuleThatHoldsDecides) {
    DiskStates states = DiskStatesOfFlags(GetParam().flags);
    EXPECT_EQ(states.state, GetParam().state);
    EXPECT_EQ(states.kraDiskState, GetParam().kraDiskState);
}

// Without this bit a disk counts as missing before the later rules are tried, so a case aimed at
// one of those must set it.
constexpr DWORD PRESENT = 0x10;

// Cases named with Before set the flags of two rules to fix their order. For example, 0x01008010
// has bits 24 and 15 set and must give 7 for locked, not 1 for offline.
INSTANTIATE_TEST_SUITE_P(
    Flags, DiskStateTest,
    testing::Values(StateCase{"LockedBeforeOffline", (1u << 24) | (1u << 15) | PRESENT, 7, 7},
                    StateCase{"Incompatible", 0x10000 | PRESENT, 10, 9},
                    StateCase{"CompatibleWithBit6", 0x10040 | PRESENT, 6, 6},
                    StateCase{"OfflineBeforeManualOffline", (1u << 15) | (1u << 7) | PRESENT, 1, 1},
                    StateCase{"ManualOfflineBeforeMissing", 1u << 7, 8, 8}, StateCase{"Missing", 0, 2, 2},
                    StateCase{"UnknownBeforeFailed", (1u << 11) | (1u << 2) | PRESENT, 0, 0},
                    StateCase{"FailedBeforeSmartEvent", (1u << 2) | (1u << 9) | PRESENT, 3, 3},
                    StateCase{"SmartEvent", (1u << 9) | PRESENT, 4, 4}, StateCase{"Normal", PRESENT, 6, 6}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST(DiskUsageTest, UsageCodesMapToTheApplicationsUsages) {
    // The codes are not passed through: 0 and 1 trade places, 5 becomes 7, and the codes 6 and 99
    // fall back to 0.
    const std::pair<DWORD, std::uint32_t> cases[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3},
                                                     {4, 4}, {5, 7}, {6, 0}, {99, 0}};
    for (const auto& [code, usage] : cases) {
        EXPECT_EQ(DiskUsageOfCode(code), usage) << code;
    }
}

TEST(SerialNumberMatchTest, OnlyBlanksAtEitherEndAreIgnored) {
    EXPECT_TRUE(SerialNumbersMatch("  QS2400A0001  ", "QS2400A0001"));
    EXPECT_TRUE(SerialNumbersMatch("", "   "));
    EXPECT_FALSE(SerialNumbersMatch("QS2400A0001", "QS2400A000"));
    EXPECT_FALSE(SerialNumbersMatch("QS2400A0001", "qs2400a0001"));
    EXPECT_FALSE(SerialNumbersMatch("QS2400 A0001", "QS2400A0001"));
}

TEST(SerialNumberMatchTest, TrimRemovesWhiteSpaceAndZeroBytes) {
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string.
    EXPECT_EQ(TrimSerial(std::string("\0 QX1 \t\0\0", 9)), "QX1");
    EXPECT_EQ(TrimSerial(std::string(4, '\0')), "");
}

struct MatcherCase {
    const char* first;
    const char* second;
    bool accepted;
};

// The two arguments have different roles. The fourth pair shares the 13 characters WD-ABCDEFGHIJ,
// one short of the fourteen needed, and is refused.
TEST(SerialMatcherTest, PrefixOrFourteenCharactersContained) {
    const MatcherCase cases[] = {
        {"WDCA", "WDCA1234567", true},                          // second begins with first
        {"WDCB", "WDCA1234567", false},                         // short first, no prefix
        {"XXWD-ABCDEFGHIJKLMNYY", "WD-ABCDEFGHIJKLMNOP", true}, // 14 of second inside first
        {"XXWD-ABCDEFGHIJZZZZYY", "WD-ABCDEFGHIJKLMNOP", false},
        {"0123456789ABCDEF", "89AB", true}, // second shorter than 14: all of it
        {"0123456789ABC", "89AB", false},   // 13 characters: prefix only
    };
    for (const MatcherCase& each : cases) {
        EXPECT_EQ(SerialMatcherAccepts(each.first, each.second), each.accepted)
            << each.first << " / " << each.second;
    }
}

TEST(VolumeRenameRuleTest, ShortNamesGrowLongNamesShiftUnderscoresEndInOne) {
    EXPECT_EQ(AlteredVolumeName("Data"), "Data_");
    EXPECT_EQ(AlteredVolumeName("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO_");
    EXPECT_EQ(AlteredVolumeName("ABCDEFGHIJKLMNOP"), "BCDEFGHIJKLMNOP_");
    // Shifting sixteen underscores would give the same name again, so the last character becomes 1
    // to make the result differ.
    EXPECT_EQ(AlteredVolumeName(std::string(16, '_')), std::string(15, '_') + "1");
    EXPECT_EQ(AlteredVolumeName(""), "_");
}

} // namespace
