/*
 * Drives the Platform registry calls against a simulated machine and checks what callers depend
 * on: status codes, reported sizes, access rights and the count of open handles. The fixture seeds
 * one DWORD under HKEY_LOCAL_MACHINE; the tests open its key, read or close it, and then ask the
 * machine what it logged. Misuse of a handle shows up in the machine's violations, which stay
 * empty after a correct open, read and close.
 */
#include "platform/Registry.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

namespace {

class SimRegistryTest : public testing::Test {
protected:
    SimRegistryTest() : scoped_(machine_) {
        machine_.Registry().SetDword("SOFTWARE\\Quarn\\JURN", "DisableEmail", 5);
    }

    // Must stay declared before scoped_, whose constructor takes it: members are built in this
    // order and destroyed in reverse.
    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
};

TEST_F(SimRegistryTest, ReadsAValueThroughTheSixtyFourBitView) {
    HKEY key = nullptr;
    // The path is in lower case while the seeded key is not, so the lookup has to ignore case.
    ASSERT_EQ(Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\quarn\\jurn", 0,
                                      KEY_READ | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(Platform::RegQueryValueExA(key, "DisableEmail", nullptr, &type,
                                         reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(
        Platform::RegQueryValueExA(key, "Missing", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(machine_.Registry().OpenKeys(), 1u);
    EXPECT_EQ(Platform::RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(machine_.Registry().OpenKeys(), 0u);
    auto opens = machine_.Registry().Opens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].access, KEY_READ | KEY_WOW64_64KEY);
    EXPECT_TRUE(machine_.Violations().empty());
}

TEST_F(SimRegistryTest, SmallBufferGetsTheSizeItNeeds) {
    HKEY key = nullptr;
    ASSERT_EQ(Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarn\\JURN", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Two bytes cannot hold a four-byte DWORD: the call reports 4 in size and leaves the buffer at
    // 0 instead of half filling it.
    std::uint16_t small = 0;
    DWORD size = sizeof small;
    EXPECT_EQ(Platform::RegQueryValueExA(key, "DisableEmail", nullptr, nullptr,
                                         reinterpret_cast<LPBYTE>(&small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small, 0u);
    Platform::RegCloseKey(key);
}

TEST_F(SimRegistryTest, KeyOpenedWithoutQueryRightCannotBeRead) {
    HKEY key = nullptr;
    // KEY_NOTIFY does not include KEY_QUERY_VALUE, so the open succeeds and the refusal comes at
    // the read.
    ASSERT_EQ(Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarn\\JURN", 0, KEY_NOTIFY, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(Platform::RegQueryValueExA(key, "DisableEmail", nullptr, nullptr,
                                         reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_ACCESS_DENIED);
    Platform::RegCloseKey(key);
}

TEST_F(SimRegistryTest, MissingKeysAndClosedKeysFail) {
    HKEY key = nullptr;
    EXPECT_EQ(Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarn\\VYRE", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Platform::RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Quarn\\JURN", 0, KEY_READ, &key),
              ERROR_INVALID_HANDLE);
    ASSERT_EQ(Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarn\\JURN", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(Platform::RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(Platform::RegCloseKey(key), ERROR_INVALID_HANDLE);
    // The two failed opens and the second close together leave one violation.
    EXPECT_EQ(machine_.Violations().size(), 1u);
}

} // namespace
