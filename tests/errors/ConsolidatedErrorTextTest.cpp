// Texts of the error object: joining lines, the printf-style adders and the
// narrow and UTF-16 getters with their size limits.
#include "errors/CConsolidatedError.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using CE = CConsolidatedError;

// Each case feeds the same lines to both texts of a fresh object, so message and debug information
// must join alike. A line feed goes in only when the text already holds characters: "" then "b"
// gives "b", while "a", "", "b" gives "a\n\nb". A null line adds neither characters nor a feed.
TEST(ConsolidatedErrorText, LinesAreJoinedByOneLineFeed) {
    struct Case {
        std::vector<const char*> lines;
        std::optional<std::string> joined; // absent: no text was created
    };
    const Case cases[] = {
        {{"a", "b"}, "a\nb"},
        {{"a", "b", "c"}, "a\nb\nc"},
        {{nullptr}, std::nullopt},
        {{"a", nullptr, "b"}, "a\nb"},
        {{""}, ""},
        {{"", "b"}, "b"},
        {{"a", "", "b"}, "a\n\nb"},
        {{"one\ntwo", "three"}, "one\ntwo\nthree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CE error;
        for (const char* line : c.lines) {
            error.AddErrorMessage(line);
            error.AddDebugInformation(line);
        }
        // An absent text and an empty one both read as "", so the Has methods are what tells the
        // case {nullptr} from the case {""}.
        EXPECT_EQ(error.HasErrorMessage(), c.joined.has_value());
        EXPECT_EQ(error.ErrorMessageText(), c.joined.value_or(""));
        EXPECT_EQ(error.HasDebugInformation(), c.joined.has_value());
        EXPECT_EQ(error.DebugInformationText(), c.joined.value_or(""));
    }
}

TEST(ConsolidatedErrorText, PlainTextIsNeverReadAsAFormat) {
    CE error;
    // With no arguments after it, the text must be copied as it stands. Read as a format, its %s
    // and %d would fetch arguments that were not passed.
    const char* text = "100% done %s %d";
    error.AddErrorMessage(text);
    error.AddDebugInformation("50%");
    EXPECT_EQ(error.ErrorMessageText(), "100% done %s %d");
    EXPECT_EQ(error.DebugInformationText(), "50%");
}

TEST(ConsolidatedErrorText, FormatFormsPrintTheirArguments) {
    CE error;
    error.AddErrorMessage("first");
    // The formatted line joins the plain one by the same line feed, so both kinds of adder write
    // into one text.
    error.AddErrorMessage("Short driver response in %s, BytesReturned: %d, BytesExpected: %d",
                          "CIoctl::_realVerify", 12, 64);
    // sizeof yields a std::size_t, hence %zu. The value 12345678901 does not fit in 32 bits, so an
    // argument read at the wrong width would print another number.
    error.AddDebugInformation("size %zu, value %llu, hex 0x%08X", sizeof(std::uint32_t), 12345678901ull,
                              0xA003012Eu);
    EXPECT_EQ(error.ErrorMessageText(),
              "first\nShort driver response in CIoctl::_realVerify, BytesReturned: 12, BytesExpected: 64");
    EXPECT_EQ(error.DebugInformationText(), "size 4, value 12345678901, hex 0xA003012E");
}

// The limit counts printed characters without the terminator: 1,024 are kept whole and 1,025 lose
// one.
TEST(ConsolidatedErrorText, FormatFormsCutTheLineAt1024Characters) {
    const std::string full(2000, 'x');
    struct Case {
        int length;
        std::size_t kept;
    };
    const Case cases[] = {{1023, 1023}, {1024, 1024}, {1025, 1024}, {2000, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "printed length " << c.length);
        CE error;
        // "%.*s" takes its precision as an int, which is why length is one, and prints the first
        // length characters of the 2,000 in full. Each case needs a new object, or the line feed
        // and the earlier text would be part of the comparison.
        error.AddErrorMessage("%.*s", c.length, full.c_str());
        error.AddDebugInformation("%.*s", c.length, full.c_str());
        EXPECT_EQ(error.ErrorMessageText(), full.substr(0, c.kept));
        EXPECT_EQ(error.DebugInformationText(), full.substr(0, c.kept));
    }
}

// 5,000 characters are far beyond the 1,024 at which the format forms cut, so that limit must not
// reach the plain adders.
TEST(ConsolidatedErrorText, PlainAddersTakeLongTextsWhole) {
    const std::string text(5000, 'y');
    CE error;
    error.AddErrorMessage(text.c_str());
    EXPECT_EQ(error.ErrorMessageText(), text);
}

// The stored text is UTF-8: U+00E9 comes back as the two bytes C3 A9. The null line between the
// two messages leaves no trace, so one line feed separates them.
TEST(ConsolidatedErrorText, Utf16AddersConvertTheirTexts) {
    CE error;
    error.AddErrorMessage(AXO_W("caf\u00e9"));
    // The cast picks the UTF-16 overload; a bare nullptr would fit the narrow one equally well and
    // not compile.
    error.AddErrorMessage(static_cast<const WCHAR*>(nullptr));
    // The format is UTF-16 but the argument for %s stays a narrow text.
    error.AddDebugInformation(AXO_W("count %d of %s"), 3, "disks");
    error.AddErrorMessage(AXO_W("code 0x%X"), 0xA0010003u);
    EXPECT_EQ(error.ErrorMessageText(), "caf\xC3\xA9\ncode 0xA0010003");
    EXPECT_EQ(error.DebugInformationText(), "count 3 of disks");

    CE empty;
    empty.AddDebugInformation(static_cast<const WCHAR*>(nullptr));
    EXPECT_FALSE(empty.HasDebugInformation());
}

// The check the compiler applies to a UTF-16 format and its arguments.
template <typename... Arguments> constexpr bool wideFormatFits(const WCHAR* format) {
    // The extra Unsupported entry keeps the array from having no elements when Arguments is empty,
    // which C++ does not allow. The count passed on is sizeof...(Arguments), so the entry is not
    // taken for an argument.
    constexpr PrintfFormat::Kind kinds[] = {PrintfFormat::KindOf<Arguments>()...,
                                            PrintfFormat::Kind::Unsupported};
    return PrintfFormat::Matches<WCHAR>(format, kinds, sizeof...(Arguments));
}

// The static_asserts are decided while compiling, so a wrong answer stops the build instead of
// failing the test. What runs is the cut at the end.
TEST(ConsolidatedErrorText, Utf16FormatsAreCheckedAgainstTheirArguments) {
    // Accepted: every conversion takes the argument printf reads for it.
    static_assert(wideFormatFits<int, const char*>(AXO_W("count %d of %s")));
    static_assert(wideFormatFits<>(AXO_W("100%% done")));
    // Ten arguments serve nine conversions, because %-*s takes an int for the width before its
    // text. A long passes for %lu, so signedness is not compared, and a float passes for %g
    // because a variadic call widens it to double.
    static_assert(wideFormatFits<std::size_t, long long, unsigned long long, long, double, float, void*, char,
                                 int, const char*>(AXO_W("%zu %lld %llx %lu %5.2f %g %p %c %-*s")));
    // The short, the bool and the enumeration reach printf as promoted integers, so the integer
    // conversions accept them.
    static_assert(
        wideFormatFits<std::uint32_t, unsigned short, bool, CE::ORFA2_ERRORS>(AXO_W("%u %hu %d 0x%08X")));
    static_assert(wideFormatFits<const char*>(AXO_W("%p")), "a text is a pointer too");
    static_assert(
        wideFormatFits<unsigned char, std::intmax_t, std::ptrdiff_t, long double>(AXO_W("%hhx %jd %td %Lf")));
    // Refused: a wrong type, too few or too many arguments, and what printf must not be given.
    static_assert(!wideFormatFits<const char*>(AXO_W("%d")));
    static_assert(!wideFormatFits<int>(AXO_W("%s")));
    static_assert(!wideFormatFits<const WCHAR*>(AXO_W("%s")), "the printed text is narrow");
    static_assert(!wideFormatFits<long long>(AXO_W("%d")));
    // A long is refused for %lld even on platforms where both have 64 bits: the type decides, not
    // the size, so a format gets the same answer everywhere.
    static_assert(!wideFormatFits<long>(AXO_W("%lld")));
    static_assert(!wideFormatFits<double>(AXO_W("%d")));
    // The number of arguments must match exactly: one too few is refused here and one too many in
    // the next line.
    static_assert(!wideFormatFits<int>(AXO_W("%d %d")));
    static_assert(!wideFormatFits<int, int>(AXO_W("%d")));
    // %n writes through its pointer instead of printing, so it is refused even with the int* it
    // takes.
    static_assert(!wideFormatFits<int*>(AXO_W("%n")));
    static_assert(!wideFormatFits<int>(AXO_W("%Ld")));
    static_assert(!wideFormatFits<int>(AXO_W("%lc")));
    static_assert(!wideFormatFits<long>(AXO_W("%lh")));
    static_assert(!wideFormatFits<int>(AXO_W("%1$d")));
    static_assert(!wideFormatFits<int>(AXO_W("%")));
    static_assert(!wideFormatFits<std::string>(AXO_W("%s")));
    // A null format must be answered with false and not be read.
    static_assert(!wideFormatFits<>(nullptr));

    const std::string full(2000, 'w');
    CE error;
    error.AddErrorMessage(AXO_W("%.*s"), 2000, full.c_str());
    EXPECT_EQ(error.ErrorMessageText(), full.substr(0, 1024))
        << "cut at 1,024 characters like a narrow format";
}

// The three getters over one error with all texts present and over one without
// message and debug information.
struct Getter {
    const char* name;
    DWORD (CE::*narrow)(char*, DWORD) const;
    DWORD (CE::*wide)(WCHAR*, DWORD) const;
    std::string text; // of textsError()
};

// Each pair names the same overloaded method twice. The declared type of the narrow and wide
// members selects the char or the WCHAR overload.
const Getter getters[] = {
    {"message", &CE::GetErrorMessage, &CE::GetErrorMessage, "abc"},
    {"debug information", &CE::GetDebugInformation, &CE::GetDebugInformation, "debug text"},
    {"code string", &CE::GetErrorCodeString, &CE::GetErrorCodeString, "Driver Error"},
};

// The texts set here must stay equal to the text column of getters, from which the size tests
// compute their expected lengths: 3, 10 and 12 characters.
CE textsError() {
    CE error;
    error.SetStatus(CE::ERROR_TYPE_DRIVER, 1);
    error.UpdateErrorCodeString();
    error.AddErrorMessage("abc");
    error.AddDebugInformation("debug text");
    return error;
}

// The fills are not zero, so that a cleared or terminating unit can be told from one that was not
// touched.
constexpr char narrowFill = 'Z';
constexpr WCHAR wideFill = 0x5A5A;
// Large enough to leave a filled tail behind the largest size used, which is 12 + 10 bytes for the
// narrow getters and 2 * 12 + 20 bytes, or 22 units, for the wide ones.
constexpr std::size_t bufferUnits = 64;

// The size must have room for the terminator, and the result counts it. For "abc" a size of 3
// gives 0 and leaves the buffer alone, while 4 and 13 both give 4.
TEST(ConsolidatedErrorText, NarrowGetterSizes) {
    const CE error = textsError();
    for (const Getter& getter : getters) {
        const auto length = static_cast<DWORD>(getter.text.size());
        struct Case {
            DWORD size;
            DWORD result;
        };
        const Case cases[] = {{0, 0}, {length, 0}, {length + 1, length + 1}, {length + 10, length + 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << getter.name << ", size " << c.size);
            std::string buffer(bufferUnits, narrowFill);
            EXPECT_EQ((error.*getter.narrow)(buffer.data(), c.size), c.result);
            if (c.result == 0) {
                EXPECT_EQ(buffer, std::string(bufferUnits, narrowFill)) << "left alone";
                continue;
            }
            EXPECT_EQ(std::string(buffer.c_str()), getter.text);
            // For "abc" and size 13 the bytes 3 to 12 must be zero, and those from 13 on must
            // still hold the fill.
            EXPECT_EQ(buffer.substr(length, c.size - length), std::string(c.size - length, '\0'))
                << "cleared over size bytes";
            EXPECT_EQ(buffer.substr(c.size), std::string(bufferUnits - c.size, narrowFill))
                << "nothing beyond size";
        }
        // A null buffer with size 0 asks for the size needed. A real buffer with size 0, the first
        // case above, gets 0 instead.
        EXPECT_EQ((error.*getter.narrow)(nullptr, 0), length + 1) << getter.name;
    }
}

// Here the size counts bytes but the result counts UTF-16 units. "abc" needs 8 bytes and returns
// 4. From 2 to 7 bytes a lone terminator is written and 0 returned, where the narrow getter would
// leave the buffer alone; below 2 bytes not even the terminator fits.
TEST(ConsolidatedErrorText, WideGetterSizes) {
    const CE error = textsError();
    for (const Getter& getter : getters) {
        const auto length = static_cast<DWORD>(getter.text.size());
        const Platform::WideString expected = Platform::NarrowToWide(getter.text);
        enum Outcome { LeftAlone, EmptyString, Copied };
        struct Case {
            DWORD size;
            Outcome outcome;
        };
        const Case cases[] = {
            {0, LeftAlone},           {1, LeftAlone},
            {2, EmptyString},         {2 * length + 1, EmptyString},
            {2 * length + 2, Copied}, {2 * length + 20, Copied},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << getter.name << ", size " << c.size);
            Platform::WideString buffer(bufferUnits, wideFill);
            DWORD result = (error.*getter.wide)(buffer.data(), c.size);
            switch (c.outcome) {
            case LeftAlone:
                EXPECT_EQ(result, 0u);
                EXPECT_EQ(buffer, Platform::WideString(bufferUnits, wideFill));
                break;
            case EmptyString:
                EXPECT_EQ(result, 0u);
                EXPECT_EQ(buffer[0], 0);
                EXPECT_EQ(buffer.substr(1), Platform::WideString(bufferUnits - 1, wideFill));
                break;
            case Copied:
                EXPECT_EQ(result, length + 1);
                EXPECT_EQ(buffer.substr(0, length + 1), expected + WCHAR(0));
                break;
            }
        }
        EXPECT_EQ((error.*getter.wide)(nullptr, 0), length + 1) << getter.name;
    }
}

TEST(ConsolidatedErrorText, GettersOfAbsentTextsReturnZeroAndLeaveTheBuffer) {
    CE error;
    // After the release the code string is absent like the other two texts, so one loop can hold
    // all the getters to the same answers.
    error.ReleaseStrings();
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.name);
        std::string narrow(bufferUnits, narrowFill);
        Platform::WideString wide(bufferUnits, wideFill);
        EXPECT_EQ((error.*getter.narrow)(narrow.data(), bufferUnits), 0u);
        EXPECT_EQ((error.*getter.narrow)(nullptr, 0), 0u);
        // The wide size is in bytes, so the 64 units have to be multiplied by sizeof(WCHAR).
        EXPECT_EQ((error.*getter.wide)(wide.data(), bufferUnits * sizeof(WCHAR)), 0u);
        EXPECT_EQ((error.*getter.wide)(nullptr, 0), 0u);
        EXPECT_EQ(narrow, std::string(bufferUnits, narrowFill));
        EXPECT_EQ(wide, Platform::WideString(bufferUnits, wideFill));
    }
}

TEST(ConsolidatedErrorText, WideGetterCountsUtf16Units) {
    CE error;
    error.AddErrorMessage("caf\xC3\xA9");
    // The size query answers from the UTF-8 length, 5 bytes and a terminator. The copy below
    // returns 5, for four units and a terminator, so the query gives enough room but not the exact
    // count.
    EXPECT_EQ(error.GetErrorMessage(static_cast<WCHAR*>(nullptr), 0), 6u) << "narrow length and terminator";

    WCHAR buffer[6];
    EXPECT_EQ(error.GetErrorMessage(buffer, sizeof buffer), 5u);
    EXPECT_EQ(Platform::WideString(buffer), Platform::WideString(AXO_W("caf\u00e9")));
}

} // namespace
