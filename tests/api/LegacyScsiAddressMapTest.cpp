// The process-wide map from legacy to current SCSI addresses.
#include "api/LegacyScsiAddressMap.h"

#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// One object serves the whole process. The tests below that check the number of entries rely on it
// being empty when they start.
LegacyScsiAddressMap& addressMap() {
    return _ZUL_ScsiAddress::LegacyScsiToNew;
}

void expectScsi(const ZUL::Scsi& scsi, std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                std::uint8_t lun) {
    EXPECT_EQ(scsi.host, host);
    EXPECT_EQ(scsi.GetBus(), bus);
    EXPECT_EQ(scsi.GetTarget(), target);
    EXPECT_EQ(scsi.GetLun(), lun);
}

TEST(LegacyScsiAddressMap, AnAddressNeverEnteredReadsAsZerosAndIsEntered) {
    // The legacy target is 1 but the result is all zeros, so an unknown address is not echoed
    // back. The lookup itself inserts the zeroed entry, as operator[] of a std::map does.
    expectScsi(_ZUL_ScsiAddress::getNewScsiAddressFromLegacy(0, 0, 1, 0), 0, 0, 0, 0);

    auto entries = addressMap().Snapshot();
    ASSERT_EQ(entries.size(), 1u);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(entries.begin()->first, (_ZUL_ScsiAddress{0, 0, 1, 0}));
    EXPECT_EQ(entries.begin()->second, ZUL::Scsi());
}

TEST(LegacyScsiAddressMap, ALookupReturnsTheCurrentAddressEntered) {
    addressMap().Set({0, 0, 1, 0}, ZUL::Scsi(2, 0, 5, 0));

    expectScsi(_ZUL_ScsiAddress::getNewScsiAddressFromLegacy(0, 0, 1, 0), 2, 0, 5, 0);
    EXPECT_EQ(addressMap().Snapshot().size(), 1u);
}

TEST(LegacyScsiAddressMap, SettingAnAddressAgainOverwritesItsValue) {
    _ZUL_ScsiAddress legacy{1, 2, 3, 4};
    // The lookup enters zeros first, so even the first Set meets an existing key. Three calls on
    // one address must leave one entry.
    addressMap().Lookup(legacy);
    addressMap().Set(legacy, ZUL::Scsi(1, 2, 3, 4));
    addressMap().Set(legacy, ZUL::Scsi(9, 8, 7, 6));

    expectScsi(addressMap().Lookup(legacy), 9, 8, 7, 6);
    EXPECT_EQ(addressMap().Snapshot().size(), 1u);
}

TEST(LegacyScsiAddressMap, AddressesAreOrderedByUnsignedBytesHostFirst) {
    // With signed bytes 0x80 would be -128 and sort before 0x7F. The pair {0x7F, 0xFF, 0xFF, 0xFF}
    // and {0x80, 0, 0, 0} also shows that the host outweighs all later bytes.
    const _ZUL_ScsiAddress inserted[] = {{0x80, 0, 0, 0}, {0x7F, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80},
                                         {0, 0, 0x01, 0}, {0, 0x01, 0, 0},          {0, 0, 0, 0x7F}};
    for (const _ZUL_ScsiAddress& legacy : inserted) {
        addressMap().Lookup(legacy);
    }

    const _ZUL_ScsiAddress expectedOrder[] = {{0, 0, 0, 0x7F}, {0, 0, 0, 0x80},          {0, 0, 0x01, 0},
                                              {0, 0x01, 0, 0}, {0x7F, 0xFF, 0xFF, 0xFF}, {0x80, 0, 0, 0}};
    auto entries = addressMap().Snapshot();
    // Must stop the test on a mismatch, because the loop below indexes expectedOrder once per
    // entry.
    ASSERT_EQ(entries.size(), std::size(expectedOrder));
    std::size_t index = 0;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.first, expectedOrder[index]) << "position " << index;
        ++index;
    }
    // An ordered map treats two keys as equal when neither is less than the other, so an address
    // must not be less than itself.
    EXPECT_FALSE((_ZUL_ScsiAddress{1, 2, 3, 4}) < (_ZUL_ScsiAddress{1, 2, 3, 4}));
}

TEST(LegacyScsiAddressMap, OnlyTheProcessStateResetEmptiesIt) {
    addressMap().Set({0, 0, 1, 0}, ZUL::Scsi(2, 0, 5, 0));
    Platform::ResetProcessState();
    EXPECT_TRUE(addressMap().Snapshot().empty());
}

// A writer enters addresses while a reader looks the same addresses up, which
// inserts entries as well. Whichever comes first, every entry ends with the
// writer's value and no entry is lost.
TEST(LegacyScsiAddressMap, WritersAndReadersOnTwoThreadsKeepEveryEntry) {
    constexpr int addresses = 4000;
    auto legacyOf = [](int index) {
        return _ZUL_ScsiAddress{static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), 1,
                                0};
    };
    auto currentOf = [](int index) {
        return ZUL::Scsi(static_cast<std::uint8_t>(index), 0, static_cast<std::uint8_t>(index >> 8), 0);
    };

    std::thread writer([&] {
        for (int index = 0; index < addresses; ++index) {
            addressMap().Set(legacyOf(index), currentOf(index));
        }
    });
    std::thread reader([&] {
        for (int index = addresses - 1; index >= 0; --index) {
            addressMap().Lookup(legacyOf(index));
            if (index % 64 == 0) {
                addressMap().Snapshot();
            }
        }
    });
    writer.join();
    reader.join();

    auto entries = addressMap().Snapshot();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(addresses));
    for (int index = 0; index < addresses; ++index) {
        EXPECT_EQ(entries.at(legacyOf(index)), currentOf(index)) << "address " << index;
    }
}

} // namespace
