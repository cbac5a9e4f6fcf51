#include "platform/Memory.h"
#include "platform/SystemMessages.h"
#include "platform/TextConversion.h"
#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextConversion, RoundTripsAsciiAndOtherCharacters) {
    // Covers empty text and characters of one, two and four UTF-8 bytes.
    const std::string texts[] = {"", "Quarn RAID", "caf\xC3\xA9", "clef \xF0\x9D\x84\x9E"};
    for (const std::string& text : texts) {
        Platform::WideString wide = Platform::NarrowToWide(text);
        EXPECT_EQ(Platform::WideToNarrow(wide), text);
    }
    // A round trip would also pass if both directions made the same mistake, so known wide values
    // are compared too.
    EXPECT_EQ(Platform::NarrowToWide("caf\xC3\xA9"), Platform::WideString(AXO_W("caf\u00e9")));
    // The word and its space take 5 units and the last character, beyond U+FFFF, takes 2: 5 + 2 =
    // 7.
    EXPECT_EQ(Platform::NarrowToWide("clef \xF0\x9D\x84\x9E").size(), 7u) << "a surrogate pair";
}

// A byte that does not begin a valid sequence becomes one unit of its own value, and decoding goes
// on with the next byte. Nothing is dropped, and text in a single-byte encoding stays readable: in
// the last case 0xE9 is followed by a space, not a continuation byte, so it stands alone.
TEST(TextConversion, BytesThatStartNoCharacterStandForThemselves) {
    struct Case {
        const char* name;
        std::string narrow;
        Platform::WideString wide;
    };
    // The overlong forms would decode to 0x2F, a slash, the encoded surrogate to 0xD800 and F4 90
    // 80 80 to 0x110000, so all are kept as bytes. F4 8F BF BF is valid: it is 0x10FFFF, less
    // 0x10000 leaves 0xFFFFF, whose two halves of 0x3FF give 0xDBFF and 0xDFFF.
    const Case cases[] = {
        {"lone continuation byte", "a\x80z", {u'a', 0x80, u'z'}},
        {"truncated sequence", "a\xC3", {u'a', 0xC3}},
        {"overlong slash", "\xC0\xAF", {0xC0, 0xAF}},
        {"overlong three-byte form", "\xE0\x80\xAF", {0xE0, 0x80, 0xAF}},
        {"encoded surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x80}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},
        {"no lead byte", "\xF8\xFF", {0xF8, 0xFF}},
        {"largest character", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"Windows-1252 text", "Caf\xE9 ok", {u'C', u'a', u'f', 0xE9, u' ', u'o', u'k'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::NarrowToWide(c.narrow), c.wide);
    }
}

TEST(TextConversion, UnpairedSurrogatesBecomeTheReplacementCharacter) {
    const WCHAR lone[] = {u'a', static_cast<WCHAR>(0xD800), u'b', static_cast<WCHAR>(0xDC00), 0};
    EXPECT_EQ(Platform::WideToNarrow(lone), "a\xEF\xBF\xBD"
                                            "b\xEF\xBF\xBD");
}

TEST(TextConversion, NullTextsConvertToEmpty) {
    // Null must be handled by the conversion itself, as a std::string cannot be built from it.
    EXPECT_TRUE(Platform::NarrowToWide(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(Platform::WideToNarrow(static_cast<const WCHAR*>(nullptr)).empty());
}

TEST(WideCharToMultiByte, SizesAndCopiesUtf8) {
    const WCHAR* wide = AXO_W("ab\u00e9");
    int needed = Platform::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(needed, 5) << "two ASCII bytes, two for the accent, the terminator";
    char buffer[8] = {};
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer, sizeof buffer, nullptr, nullptr),
              5);
    EXPECT_STREQ(buffer, "ab\xC3\xA9");
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, wide, 2, buffer, sizeof buffer, nullptr, nullptr), 2);
}

TEST(WideCharToMultiByte, RefusesInvalidParameters) {
    char buffer[8] = {};
    struct Case {
        const char* name;
        LPCWSTR wide;
        int wideLength;
        LPSTR narrow;
        int narrowSize;
    };
    const Case cases[] = {
        {"no text", nullptr, -1, buffer, sizeof buffer},
        {"zero length", AXO_W("ab"), 0, buffer, sizeof buffer},
        {"no buffer with a size", AXO_W("ab"), -1, nullptr, sizeof buffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::SetLastError(0);
        EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, c.wide, c.wideLength, c.narrow, c.narrowSize,
                                                nullptr, nullptr),
                  0);
        EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(WideCharToMultiByte, Utf8UsesNoDefaultCharacter) {
    // Starts as TRUE, so the check proves that the call wrote FALSE.
    BOOL usedDefault = TRUE;
    char buffer[8] = {};
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, AXO_W("ab"), -1, buffer, sizeof buffer, nullptr,
                                            &usedDefault),
              3);
    EXPECT_FALSE(usedDefault);
}

// The text needs 7 bytes with its terminator and the buffer has 3. The result is 0 with an error,
// not the length of a shortened text.
TEST(WideCharToMultiByte, TooSmallBufferFails) {
    char buffer[3] = {};
    EXPECT_EQ(Platform::WideCharToMultiByte(CP_UTF8, 0, AXO_W("abcdef"), -1, buffer, sizeof buffer, nullptr,
                                            nullptr),
              0);
    EXPECT_EQ(Platform::GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(WideToAnsiInto, CutsToTheRoomAndZeroesTheRest) {
    struct Case {
        std::u16string text;
        std::size_t room;
        std::string expected;
    };
    const Case cases[] = {
        {u"Mirror", 17, "Mirror"},
        {u"ABCDEFGHIJKLMNOPQRST", 17, "ABCDEFGHIJKLMNOP"},
        {u"ABCDEFGHIJKLMNOP", 17, "ABCDEFGHIJKLMNOP"},
        {u"", 17, ""},
        {u"xy", 1, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 'Z', sizeof out);
        ASSERT_LE(c.room, sizeof out);
        EXPECT_EQ(Platform::WideToAnsiInto(c.text.data(), c.text.size(), out, c.room), c.expected.size());
        EXPECT_EQ(std::string(out), c.expected);
        for (std::size_t index = c.expected.size(); index < c.room; ++index) {
            EXPECT_EQ(out[index], 0) << index;
        }
        EXPECT_EQ(out[c.room], 'Z') << "nothing past the room";
    }
}

#if !defined(_WIN32)
// Elsewhere ANSI text is UTF-8: a cut keeps whole characters.
TEST(WideToAnsiInto, ACutNeverSplitsACharacter) {
    const std::u16string text = u"abcdefghijklmn\u00e9\u00e9"; // 14 + two 2-byte characters
    char out[17];
    EXPECT_EQ(Platform::WideToAnsiInto(text.data(), text.size(), out, sizeof out), 16u);
    EXPECT_EQ(std::string(out), "abcdefghijklmn\xC3\xA9");
    const std::u16string clef = u"abcdefghijklmn\U0001D11E";
    EXPECT_EQ(Platform::WideToAnsiInto(clef.data(), clef.size(), out, sizeof out), 14u);
    EXPECT_EQ(std::string(out), "abcdefghijklmn");
}
#endif

TEST(FormatMessage, KnownErrorHasALineOfText) {
    char* text = nullptr;
    DWORD length = Platform::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // Makes sure that stepping back 2 characters from the end below stays inside the text.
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
    // Nothing was allocated for an unknown number, so there is nothing to free.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text, nullptr);
}

TEST(FormatMessage, EveryErrorTheLibraryMeetsHasItsText) {
    // The system's wording; the Windows build reads the system's own table, whose
    // wording may differ by version and language.
    struct Case {
        DWORD number;
        const char* text;
    };
    const Case cases[] = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_CRC, "Data error (cyclic redundancy check)."},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_DEV_NOT_EXIST, "The specified network resource or device is no longer available."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
        {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
        {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
        {ERROR_NOACCESS, "Invalid access to memory location."},
        {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
        {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
        {ERROR_NOT_FOUND, "Element not found."},
        {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.number);
        char* text = nullptr;
        DWORD length = Platform::FormatMessageA(
            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
            nullptr, c.number, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_GT(length, 0u);
#if !defined(_WIN32)
        EXPECT_EQ(std::string(text, length), std::string(c.text) + "\r\n");
#endif
        Platform::LocalFree(text);
    }
}

TEST(SecureWipe, ClearsEveryByte) {
    unsigned char buffer[32];
    // Filled with a non-zero value, so a zero found afterwards can only come from the wipe.
    std::memset(buffer, 0xA5, sizeof buffer);
    Platform::SecureWipe(buffer, sizeof buffer);
    for (unsigned char byte : buffer) {
        EXPECT_EQ(byte, 0);
    }
    // A null pointer must be ignored even with a size above 0; writing through it would crash the
    // test.
    Platform::SecureWipe(nullptr, 10);
}

} // namespace
