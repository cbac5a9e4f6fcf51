#include "platform/Memory.h"
#include "platform/SystemMessages.h"
#include "platform/TextConversion.h"
#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextConversion, RoundTripsAsciiAndOtherCharacters) {
    const std::string texts[] = {"", "Quarn RAID", "caf\xC3\xA9", "clef \xF0\x9D\x84\x9E"};
    for (const std::string& text : texts) {
        Platform::WideString wide = Platform::NarrowToWide(text);
        EXPECT_EQ(Platform::WideToNarrow(wide), text);
    }
    EXPECT_EQ(Platform::NarrowToWide("caf\xC3\xA9"), Platform::WideString(AXO_W("caf\u00e9")));
    EXPECT_EQ(Platform::NarrowToWide("clef \xF0\x9D\x84\x9E").size(), 7u) << "a surrogate pair";
}

TEST(TextConversion, NullTextsConvertToEmpty) {
    EXPECT_TRUE(Platform::NarrowToWide(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(Platform::WideToNarrow(static_cast<const WCHAR*>(nullptr)).empty());
}

TEST(WideCharToMultiByte, SizesAndCopiesUtf8) {
    const WCHAR* wide = AXO_W("ab\u00e9");
    int needed = Platform::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(needed, 5) << "two ASCII bytes, two for the accent, the terminator";
    char buffer[8] = {};
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer, sizeof buffer, nullptr, nullptr), 5);
    EXPECT_STREQ(buffer, "ab\xC3\xA9");
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, wide, 2, buffer, sizeof buffer, nullptr, nullptr), 2);
}

TEST(WideCharToMultiByte, TooSmallBufferFails) {
    char buffer[3] = {};
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, AXO_W("abcdef"), -1, buffer, sizeof buffer, nullptr,
                                            nullptr),
              0);
    EXPECT_EQ(Platform::GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(FormatMessage, KnownErrorHasALineOfText) {
    char* text = nullptr;
    DWORD length = Platform::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_GT(length, 2u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), length);
    EXPECT_EQ(std::string(text + length - 2), "\r\n");
    Platform::LocalFree(text);
}

TEST(FormatMessage, UnknownNumberHasNoText) {
    char* text = nullptr;
    DWORD length = Platform::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        0x3FFF1234u, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text, nullptr);
}

TEST(SecureWipe, ClearsEveryByte) {
    unsigned char buffer[32];
    std::memset(buffer, 0xA5, sizeof buffer);
    Platform::SecureWipe(buffer, sizeof buffer);
    for (unsigned char byte : buffer) {
        EXPECT_EQ(byte, 0);
    }
    Platform::SecureWipe(nullptr, 10);
}

} // namespace
