// The facade's error record: its values, its three texts and its tests.
#include "facade/AxoError.h"
#include "facade/InvalidHandle.h"

#include "errors/KraError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using AxoData::AxoError;
using CE = CConsolidatedError;

std::u16string repeated(char16_t unit, std::size_t count) {
    return std::u16string(count, unit);
}

// Adds a fixed debug line as well, so that a test of long messages can see whether cutting the
// message disturbs its neighbour.
CE errorWithMessage(const std::string& message) {
    CE error(CE::ZUL_ERROR_FAILED);
    error.AddErrorMessage(message.c_str());
    error.AddDebugInformation("debug line");
    return error;
}

// A default record has the success code but no code string, unlike one converted from a success,
// which reads "No Error".
TEST(AxoError, ANewRecordIsASuccess) {
    AxoError record;
    EXPECT_EQ(record.ErrorType, 0);
    EXPECT_EQ(record.ErrorCode, 0x20000000);
    EXPECT_TRUE(record.Error.empty());
    EXPECT_TRUE(record.ErrorMessage.empty());
    EXPECT_TRUE(record.DebugInformation.empty());
    EXPECT_TRUE(record.IsSuccessful());
    EXPECT_FALSE(record.IsError());
    EXPECT_FALSE(record.IsBusyError());
}

TEST(AxoError, ARecordOfASuccessHoldsItsCodeString) {
    // The braces matter: with parentheses around CE() this line would declare a function instead
    // of a record.
    AxoError record{CE()};
    EXPECT_EQ(record.ErrorType, 0);
    EXPECT_EQ(record.ErrorCode, 0x20000000);
    EXPECT_EQ(record.Error, u"No Error");
    EXPECT_TRUE(record.ErrorMessage.empty());
    EXPECT_TRUE(record.DebugInformation.empty());
    EXPECT_TRUE(record.IsSuccessful());
}

TEST(AxoError, StatusesGiveTheirCodesAndOnlyTheDriverBusyOneIsBusy) {
    struct Case {
        _ZUL_Status status;
        std::uint32_t code;
        bool busy;
    };
    const Case cases[] = {
        {ZUL_STATUS_DRIVER_BUSY, 0xA00000AA, true},
        {ZUL_STATUS_NOT_SUPPORTED, 0xA001000E, false},
        {ZUL_STATUS_RAID_LOZ_VALIDATION_FAILED, 0xA0040405, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        CE error;
        error.SetError(c.status, "message", "debug");
        AxoError record(error);
        EXPECT_EQ(record.ErrorType, 4);
        // ErrorCode is signed, so it is cast before being compared with a code whose high bit is
        // set.
        EXPECT_EQ(static_cast<std::uint32_t>(record.ErrorCode), c.code);
        EXPECT_TRUE(record.IsError());
        EXPECT_FALSE(record.IsSuccessful());
        EXPECT_EQ(record.IsBusyError(), c.busy);
    }
}

TEST(AxoError, AHighBitCodeReadsNegative) {
    CE error;
    error.SetError(ZUL_STATUS_DRIVER_BUSY, "busy", "debug");
    // 0xA00000AA is 2684354730 unsigned; less 2^32 that is -1610612566.
    EXPECT_EQ(AxoError(error).ErrorCode, -1610612566);
}

// The busy test needs both the busy code and a type other than zero. Type 2 is enough, so it is
// not tied to the type 4 that converted errors carry.
TEST(AxoError, ARecordOfTypeZeroIsNeverBusy) {
    AxoError record;
    record.ErrorCode = static_cast<std::int32_t>(0xA00000AA);
    EXPECT_FALSE(record.IsBusyError());
    record.ErrorType = 2;
    EXPECT_TRUE(record.IsBusyError());
}

TEST(AxoError, ATextTheErrorLacksReadsEmptyAndTakesNothingFromTheOthers) {
    CE error(CE::ZUL_ERROR_NOT_SUPPORTED);
    // The line break inside one added text is kept, and the missing message is not filled from the
    // debug text.
    error.AddDebugInformation("first\nsecond");
    AxoError record(error);
    EXPECT_EQ(record.Error, u"ZUL Status: Not Supported");
    EXPECT_TRUE(record.ErrorMessage.empty());
    EXPECT_EQ(record.DebugInformation, u"first\nsecond");
}

// Texts added one after another are joined by a line break, in the order they were added.
TEST(AxoError, EveryLineOfEachTextArrives) {
    CE error(CE::ZUL_ERROR_FAILED);
    error.AddErrorMessage("one");
    error.AddErrorMessage("two");
    error.AddDebugInformation("three");
    AxoError record(error);
    EXPECT_EQ(record.ErrorMessage, u"one\ntwo");
    EXPECT_EQ(record.DebugInformation, u"three");
}

TEST(AxoError, ATextOf1024CharactersOrMoreIsCutTo1023) {
    struct Case {
        std::size_t length;
        std::size_t arrives;
    };
    // 1023 is the longest text that arrives whole, and 1024 already loses one character. The limit
    // is lower than the 2559 characters of the C API record.
    const Case cases[] = {{1, 1}, {1022, 1022}, {1023, 1023}, {1024, 1023}, {1025, 1023}, {5000, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        AxoError record(errorWithMessage(std::string(c.length, 'm')));
        EXPECT_EQ(record.ErrorMessage, repeated(u'm', c.arrives));
        EXPECT_EQ(record.DebugInformation, u"debug line");
        EXPECT_FALSE(record.Error.empty());
    }
}

// Each text has its own limit, so 2,000 debug characters leave the short message whole.
TEST(AxoError, ALongDebugTextIsCutWithoutTouchingTheMessage) {
    CE error(CE::ZUL_ERROR_FAILED);
    error.AddErrorMessage("message");
    error.AddDebugInformation(std::string(2000, 'd').c_str());
    AxoError record(error);
    EXPECT_EQ(record.DebugInformation, repeated(u'd', 1023));
    EXPECT_EQ(record.ErrorMessage, u"message");
}

TEST(AxoError, TextsAreConvertedToUtf16) {
    // 800 characters in 1,600 bytes: it fits as UTF-16, so it arrives whole.
    std::string accented;
    for (int i = 0; i < 800; ++i) {
        accented += "\xC3\xA9";
    }
    // The limit counts UTF-16 units after the conversion. Applied to the UTF-8 bytes, it would
    // leave only 511 of the 800 characters.
    EXPECT_EQ(AxoError(errorWithMessage(accented)).ErrorMessage, repeated(u'\u00E9', 800));
}

TEST(AxoError, ACutDoesNotSplitASurrogatePair) {
    // 1,022 letters, then a character outside the basic plane (two UTF-16 units).
    std::string text = std::string(1022, 'a') + "\xF0\x9F\x98\x80" + "tail";
    // The pair would take units 1023 and 1024. Only its first half fits under the limit, so the
    // whole character is dropped and 1,022 letters remain.
    EXPECT_EQ(AxoError(errorWithMessage(text)).ErrorMessage, repeated(u'a', 1022));
}

TEST(InvalidHandle, IsZero) {
    // The type must allow an instance to be made, even though its value is read from the type
    // itself.
    AxoData::InvalidHandle published;
    (void)published;
    EXPECT_EQ(AxoData::InvalidHandle::Value, 0u);
}

} // namespace
