// The C API record and the maps between status numbers and error codes.
#include "errors/KraError.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

using CE = CConsolidatedError;

// A run of consecutive statuses (or codes) that maps onto one result, or onto
// results that count up with the inputs.
enum Results { Same, CountUp };

// A run includes both ends, so a single value is written with first equal to last. The same struct
// serves both directions, status to code and code to status.
struct MapRun {
    std::uint32_t first;
    std::uint32_t last;
    // The result of every input under Same, but only of the first input under CountUp.
    std::uint32_t firstResult;
    Results results;
};

// The input must lie within the run, since the unsigned subtraction would wrap below first. For
// {27, 31, 0xA001001B, CountUp}, input 29 gives 0xA001001B + 2 = 0xA001001D.
std::uint32_t resultAt(const MapRun& run, std::uint32_t input) {
    return run.results == CountUp ? run.firstResult + (input - run.first) : run.firstResult;
}

// The runs cover 0 to 48 without a gap, then 0xC9 and 0xFFFFFFFF as samples beyond that range.
// Where the results count up, the code is 0xA0010000 plus the status: 39 is 0x27 and gives
// 0xA0010027. A new status needs its own run here, or a split of the run that now holds it.
const MapRun statusToCode[] = {
    {0, 0, 0x20000000, Same},
    {1, 22, 0xA0010001, CountUp},
    {23, 23, 0xA00000AA, Same},
    {24, 24, 0xA0000003, Same},
    {25, 25, 0xA0010019, Same},
    {26, 26, 0xA0000003, Same},
    {27, 31, 0xA001001B, CountUp},
    {32, 33, 0xA0000003, Same},
    {34, 34, 0xA0010022, Same},
    {35, 35, 0xA0000003, Same},
    {36, 37, 0xA0010024, CountUp},
    {38, 38, 0xA0000003, Same},
    {39, 46, 0xA0010027, CountUp},
    {47, 47, 0xA0040405, Same},
    {48, 48, 0xA0000003, Same},
    {0xC9, 0xC9, 0xA0000003, Same},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xA0000003, Same},
};

TEST(ZulStatus, EveryStatusHasItsErrorCode) {
    for (const MapRun& run : statusToCode) {
        // The counter has 64 bits because the last run ends at 0xFFFFFFFF. A 32-bit counter would
        // wrap to 0 after it and the loop would never end.
        for (std::uint64_t status = run.first; status <= run.last; ++status) {
            SCOPED_TRACE(testing::Message() << "status " << status);
            auto number = static_cast<std::uint32_t>(status);
            EXPECT_EQ(CE::ZulStatusToErrorCode(static_cast<_ZUL_Status>(number)), resultAt(run, number));
        }
    }
}

// This map is not the inverse of the one above. Statuses 24, 26 and 32 all become 0xA0000003, and
// that code comes back as 15. Statuses with a code of their own do return: 36 gives 0xA0010024,
// which gives 36 again.
TEST(ZulStatus, ErrorCodeOfAnErrorGivesItsStatus) {
    const MapRun codeToStatus[] = {
        {0x20000000, 0x20000000, 0, Same},     {0xA0010001, 0xA001000E, 1, CountUp},
        {0xA001000F, 0xA001000F, 15, Same},    {0xA00100C9, 0xA00100C9, 15, Same},
        {0xA0010011, 0xA0010011, 17, Same},    {0xA0010012, 0xA0010012, 18, Same},
        {0xA0010013, 0xA0010016, 19, CountUp}, {0xA0010019, 0xA0010019, 25, Same},
        {0xA001001B, 0xA001001F, 27, CountUp}, {0xA0010022, 0xA0010022, 34, Same},
        {0xA0010024, 0xA0010025, 36, CountUp}, {0xA0010027, 0xA001002E, 39, CountUp},
        {0xA0040405, 0xA0040405, 47, Same},    {0xA0000002, 0xA0000003, 15, Same},
        {0xA0000009, 0xA0000009, 15, Same},    {0xA0000004, 0xA0000004, 2, Same},
        {0xA0000006, 0xA0000006, 2, Same},     {0xA0000008, 0xA0000008, 18, Same},
        {0xA000000E, 0xA000000E, 13, Same},    {0xA0000032, 0xA0000032, 10, Same},
        {0xA00000AA, 0xA00000AA, 23, Same},
    };
    for (const MapRun& run : codeToStatus) {
        // A 32-bit counter is enough here, as the highest code in the table is 0xA0040405 and the
        // increment cannot wrap.
        for (std::uint32_t code = run.first; code <= run.last; ++code) {
            SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << code);
            EXPECT_EQ(ErrorCodeToKraStatus(CE(code)), resultAt(run, code));
        }
    }
}

TEST(ZulStatus, OtherCodesGiveInternalError) {
    // Many of these fall in the gaps between the runs of the previous test. 0xA0010017 would be 23
    // if the map just subtracted 0xA0010000, but status 23 belongs to 0xA00000AA, so the code must
    // fall through to the internal error. Zero is not a success either; that is 0x20000000.
    const std::uint32_t codes[] = {
        0xA0010010, 0x20000001, 0xA0010017, 0xA0010018, 0xA001001A, 0xA0010020, 0xA0010021, 0xA0010023,
        0xA0010026, 0xA001002F, 0xA0000005, 0xA0000007, 0xA0020065, 0xA002006A, 0xA003012E, 0xA0030134,
        0xA0040400, 0xA0040404, 0xA0050000, 0xA0050009, 0xA0060000, 0xA006002B, 0,          0xFFFFFFFF,
    };
    for (std::uint32_t code : codes) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << code);
        EXPECT_EQ(ErrorCodeToKraStatus(CE(code)), ZUL_STATUS_INTERNAL_ERROR);
    }
}

TEST(ZulStatus, StatusOfAnErrorDependsOnlyOnItsCode) {
    CE success;
    EXPECT_EQ(ErrorCodeToKraStatus(success), ZUL_STATUS_SUCCESS);
    CE win32;
    // The Win32 number 5 does not reach the status, although 5 is itself a valid status number.
    win32.SetStatus(CE::ERROR_TYPE_WIN32, 5);
    EXPECT_EQ(ErrorCodeToKraStatus(win32), ZUL_STATUS_INTERNAL_ERROR);
    CE driver(CE::ZUL_ERROR_INVALID_DISK);
    // A driver status set afterwards leaves the code from the constructor in charge, so the result
    // is still the invalid disk and not status 1.
    driver.SetStatus(CE::ERROR_TYPE_DRIVER, 1);
    EXPECT_EQ(ErrorCodeToKraStatus(driver), ZUL_STATUS_INVALID_DISK);
}

// KraStatusToErrorCode agrees with ZulStatusToErrorCode only for 0 to 22 and for 25; the other
// statuses tested give 0x20000000. The two cannot be swapped: status 23 is 0xA00000AA in the long
// map and 0x20000000 here.
TEST(ZulStatus, ShortMapOfTheVolumeCreate) {
    const MapRun runs[] = {
        {0, 0, 0x20000000, Same},   {1, 22, 0xA0010001, CountUp}, {23, 24, 0x20000000, Same},
        {25, 25, 0xA0010019, Same}, {26, 48, 0x20000000, Same},   {0xFFFFFFFF, 0xFFFFFFFF, 0x20000000, Same},
    };
    for (const MapRun& run : runs) {
        for (std::uint64_t status = run.first; status <= run.last; ++status) {
            SCOPED_TRACE(testing::Message() << "status " << status);
            auto number = static_cast<std::uint32_t>(status);
            EXPECT_EQ(KraStatusToErrorCode(static_cast<_ZUL_Status>(number)), resultAt(run, number));
        }
    }
}

// The texts of a record as narrow strings; absent when the pointer is null.
std::optional<std::string> textOf(const WCHAR* text, std::uint32_t size) {
    // A null pointer must come with size 0. An empty text is a different case: its pointer is set
    // and its size counts the terminator alone, so the result is an empty string and not nullopt.
    if (text == nullptr) {
        EXPECT_EQ(size, 0u);
        return std::nullopt;
    }
    EXPECT_EQ(size, (Platform::WideLength(text) + 1) * sizeof(WCHAR)) << "size in bytes, terminator included";
    return Platform::WideToNarrow(text);
}

TEST(KraError, SuccessIsAllZeros) {
    CE success;
    success.SetError(CE::ERROR_NO_ERROR, "a message that stays behind", "debug");
    _KRA_Error record = ConvertToKraError(success);

    _KRA_Error zeros{};
    // Comparing raw bytes covers every member and any padding. A success therefore has errorCode 0
    // in this record, not 0x20000000, and the message and debug text set above are dropped.
    EXPECT_EQ(std::memcmp(&record, &zeros, sizeof record), 0);
    // Cleanup must also accept a record that holds no texts.
    CleanupKraError(&record);
}

TEST(KraError, ErrorCarriesStatusTypeCodeAndTexts) {
    struct Case {
        std::uint32_t code;
        std::uint32_t status;
        const char* codeString;
    };
    // The status comes from the code through ErrorCodeToKraStatus. 0xA0030134 has no status of its
    // own, so it shows the fallback, 16.
    const Case cases[] = {
        {0xA00000AA, 23, "The requested resource is in use-driver returned busy."},
        {0xA0030134, 16, "IOCTL Error: Thread failed to acquire the lock before timeout."},
        {0xA0010003, 3, "ZUL Status: Invalid Handle"},
        {0xA0040405, 47, "DRIVER Error: RAID LOZ response buffer failed field-level validation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code);
        CE error(c.code);
        error.AddErrorMessage("abc");
        error.AddDebugInformation("in test");
        _KRA_Error record = ConvertToKraError(error);
        EXPECT_EQ(record.status, c.status);
        // An error built from a code alone has type 4, whichever group the code belongs to.
        EXPECT_EQ(record.errorType, 4u);
        EXPECT_EQ(record.errorCode, c.code);
        EXPECT_EQ(record.reserved, 0u);
        EXPECT_EQ(textOf(record.errorCodeString, record.errorCodeStringSize), c.codeString);
        EXPECT_EQ(textOf(record.errorMessage, record.errorMessageSize), "abc");
        EXPECT_EQ(record.errorMessageSize, 8u) << "three UTF-16 units and the terminator";
        EXPECT_EQ(textOf(record.debugInformation, record.debugInformationSize), "in test");
        // The caller owns the texts of a converted record and must release them with
        // CleanupKraError once it has read them.
        CleanupKraError(&record);
    }
}

TEST(KraError, Win32ErrorKeepsItsType) {
    CE error;
    // The text given to SetStatus lands in the debug information and not in the error message,
    // which stays null below.
    error.SetStatus(CE::ERROR_TYPE_WIN32, 2, "CreateFile failed");
    _KRA_Error record = ConvertToKraError(error);
    EXPECT_EQ(record.status, ZUL_STATUS_INTERNAL_ERROR);
    EXPECT_EQ(record.errorType, 1u);
    // The Win32 number 2 is replaced by the general code 0x20000001, so the type is what still
    // marks the error as a Win32 one.
    EXPECT_EQ(record.errorCode, 0x20000001u);
    EXPECT_EQ(textOf(record.errorCodeString, record.errorCodeStringSize), error.ErrorCodeStringText());
    EXPECT_EQ(textOf(record.errorMessage, record.errorMessageSize), std::nullopt);
    EXPECT_EQ(textOf(record.debugInformation, record.debugInformationSize), "CreateFile failed");
    CleanupKraError(&record);
}

TEST(KraError, TextsUpTo2559CharactersArriveWholeAndLongerOnesCutToThat) {
    struct Case {
        std::size_t length;
        std::size_t arrives;
    };
    // The values sit on both sides of the limit: 2559 arrives whole and 2560 loses one character.
    // Length 0 must arrive as an empty text with a pointer, because the expected optional holds a
    // value even then.
    const Case cases[] = {{0, 0}, {1, 1}, {2559, 2559}, {2560, 2559}, {3000, 2559}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        const std::string text(c.length, 'm');
        CE error(CE::IOCTL_ERROR_CALL_FAILED);
        error.AddErrorMessage(text.c_str());
        error.AddDebugInformation(text.c_str());
        _KRA_Error record = ConvertToKraError(error);
        std::optional<std::string> expected = text.substr(0, c.arrives);
        EXPECT_EQ(textOf(record.errorMessage, record.errorMessageSize), expected);
        EXPECT_EQ(textOf(record.debugInformation, record.debugInformationSize), expected);
        // Cutting the two long texts must not cost the record its code string.
        EXPECT_NE(record.errorCodeString, nullptr);
        CleanupKraError(&record);
    }
}

TEST(KraError, AbsentTextsArriveAsNull) {
    _KRA_Error record = ConvertToKraError(CE(CE::GENERAL_ERROR_NOT_IMPLEMENTED));
    EXPECT_EQ(record.status, ZUL_STATUS_NOT_IMPLEMENTED);
    // The code string is derived from the code, so it is present even when nobody added a message
    // or debug text.
    EXPECT_EQ(textOf(record.errorCodeString, record.errorCodeStringSize), "Function is not implemented.");
    EXPECT_EQ(textOf(record.errorMessage, record.errorMessageSize), std::nullopt);
    EXPECT_EQ(textOf(record.debugInformation, record.debugInformationSize), std::nullopt);
    CleanupKraError(&record);
}

TEST(KraError, NonAsciiTextIsSizedInUtf16Units) {
    CE error(CE::ZUL_ERROR_INVALID_STRING);
    error.AddErrorMessage("caf\xC3\xA9");
    _KRA_Error record = ConvertToKraError(error);
    // The UTF-8 input has five bytes but only four UTF-16 units; with the terminator that is 5 * 2
    // = 10 bytes. Sizing by the narrow length would give 12.
    EXPECT_EQ(record.errorMessageSize, 10u);
    EXPECT_EQ(Platform::WideString(record.errorMessage), Platform::WideString(AXO_W("caf\u00e9")));
    CleanupKraError(&record);
}

TEST(KraError, CleanupReleasesTextsAndKeepsSizes) {
    CE error(CE::ZUL_ERROR_FAILED);
    error.AddErrorMessage("message");
    error.AddDebugInformation("debug");
    _KRA_Error record = ConvertToKraError(error);
    // This copy shares the text pointers with the record, and they dangle after the cleanup. Only
    // its sizes and numbers may be read from then on.
    _KRA_Error before = record;

    CleanupKraError(&record);
    EXPECT_EQ(record.errorCodeString, nullptr);
    EXPECT_EQ(record.errorMessage, nullptr);
    EXPECT_EQ(record.debugInformation, nullptr);
    EXPECT_EQ(record.errorCodeStringSize, before.errorCodeStringSize);
    EXPECT_EQ(record.errorMessageSize, before.errorMessageSize);
    EXPECT_EQ(record.debugInformationSize, before.debugInformationSize);
    EXPECT_EQ(record.status, before.status);
    EXPECT_EQ(record.errorCode, before.errorCode);

    // Calling it twice is allowed because the first call set the pointers to null, so no text is
    // released a second time.
    CleanupKraError(&record);
    EXPECT_EQ(record.errorMessage, nullptr) << "a second cleanup finds nothing to release";
}

TEST(KraError, CleanupOfNullOrEmptyRecordsChangesNothing) {
    CleanupKraError(nullptr);

    _KRA_Error record{};
    record.status = ZUL_STATUS_FAILED;
    // A size without a pointer: cleanup has to go by the pointer alone and must leave the 12 as it
    // is.
    record.errorMessageSize = 12;
    _KRA_Error before = record;
    CleanupKraError(&record);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

} // namespace
