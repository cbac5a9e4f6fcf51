/*
 * Checks the table of supported device keys on its own and against the controller list that it
 * mirrors row by row. The first test fixes the form of the seventeen keys and the empty row that
 * ends them; the second rebuilds each key from the device id in the list.
 */
#include "locator/SupportedDeviceTable.h"
#include "api/ControllerList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(SupportedDeviceTable, SeventeenKeysEndedByAnEmptyRow) {
    // A set drops repeated keys, so 17 entries at the end mean that no two rows share one.
    std::set<std::string> keys;
    for (int index = 0; index < 17; ++index) {
        SCOPED_TRACE(index);
        const SupportedDeviceEntry& row = SupportedDeviceTable[index];
        ASSERT_EQ(std::strlen(row.key), 8u);
        EXPECT_EQ(std::string(row.key, 4), "DEV_");
        for (int digit = 4; digit < 8; ++digit) {
            EXPECT_TRUE(std::strchr("0123456789ABCDEF", row.key[digit]) != nullptr) << row.key;
        }
        EXPECT_GT(std::strlen(row.name), 0u);
        EXPECT_LT(std::strlen(row.name), 256u);
        keys.insert(row.key);
    }
    EXPECT_EQ(keys.size(), 17u);
    EXPECT_STREQ(SupportedDeviceTable[17].key, "");
}

TEST(SupportedDeviceTable, ListsTheDevicesOfTheControllerListInItsOrder) {
    // The eighteenth entry is the end mark with device id 0.
    ASSERT_EQ(ControllerListSize, 18);
    for (int index = 0; index < 17; ++index) {
        SCOPED_TRACE(index);
        char key[16];
        std::snprintf(key, sizeof key, "DEV_%04X", static_cast<unsigned>(ControllerList[index].deviceId));
        EXPECT_STREQ(SupportedDeviceTable[index].key, key);
        EXPECT_STREQ(SupportedDeviceTable[index].name, ControllerList[index].name);
        EXPECT_GE(ControllerList[index].kind, 1u);
        EXPECT_LE(ControllerList[index].kind, 4u);
    }
    EXPECT_EQ(ControllerList[17].deviceId, 0u);
}

} // namespace
