// Values of the error object: construction, copy, move, assignment, SetError,
// SetStatus and the exported tests.
#include "errors/CConsolidatedError.h"
#include "errors/KraError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

using CE = CConsolidatedError;

// A type-1 error with every text present.
CE win32ErrorWithTexts() {
    CE error;
    // The value 2 is kept as the Win32 number, while the code string becomes the system's text for
    // it. The tests therefore compare that string with another object's, not with a fixed wording.
    error.SetStatus(CE::ERROR_TYPE_WIN32, 2, "debug line");
    error.AddErrorMessage("message line");
    return error;
}

// A default error is type 0, and success is decided by that type. Its code string is already
// present, while message and debug text are absent.
TEST(ConsolidatedError, DefaultIsSuccessWithoutMessageOrDebugInformation) {
    CE error;
    EXPECT_EQ(error.GetErrorType(), CE::ERROR_TYPE_NONE);
    EXPECT_EQ(error.GetErrorCode(), 0x20000000u);
    EXPECT_EQ(error.GetWin32Error(), 0u);
    EXPECT_EQ(error.GetDriverError(), 0u);
    EXPECT_EQ(error.ErrorCodeStringText(), "No Error");
    // A null buffer of size 0 asks for the size needed. The answer 0 means there is no text at
    // all; a text that is present but empty gives 1.
    EXPECT_EQ(error.GetErrorMessage(static_cast<char*>(nullptr), 0), 0u);
    EXPECT_EQ(error.GetDebugInformation(static_cast<char*>(nullptr), 0), 0u);
    EXPECT_TRUE(CE::IsSuccessful(error));
}

// Even 0x20000000, the code for no error, gives type 4 here, so such an object does not count as
// successful. SetError with the same code gives type 0 instead.
TEST(ConsolidatedError, ConstructionFromACodeIsTypeFourWhateverTheCode) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x20000000, "No Error"},
        {0x20000001, "Win32 Error"},
        {0xA0030131, "IOCTL Error: Asynchronous invoke pending."},
    };
    for (const auto& [code, text] : cases) {
        CE error(code);
        EXPECT_EQ(error.GetErrorType(), CE::ERROR_TYPE_CODE);
        EXPECT_EQ(error.GetErrorCode(), code);
        EXPECT_EQ(error.GetWin32Error(), 0u);
        EXPECT_EQ(error.GetDriverError(), 0u);
        EXPECT_EQ(error.ErrorCodeStringText(), text);
        EXPECT_FALSE(error.HasErrorMessage());
        EXPECT_FALSE(error.HasDebugInformation());
    }
}

// A copy takes over type, code, numbers, message and debug text, but works out the code string
// from its own type and code. The copy can therefore read differently from its source.
TEST(ConsolidatedError, CopyCarriesValuesAndTextsAndDerivesTheCodeStringAnew) {
    CE source(CE::ZUL_ERROR_INVALID_HANDLE);
    source.AddErrorMessage("message");
    // Switching to the driver type leaves the code and its string alone, so the source still reads
    // "Invalid Handle" although its type now says driver. That gap is what makes the copy's new
    // string visible.
    source.SetStatus(CE::ERROR_TYPE_DRIVER, 0x55, "debug");
    ASSERT_EQ(source.ErrorCodeStringText(), "ZUL Status: Invalid Handle") << "type 2 keeps the code string";

    CE copy(source);
    EXPECT_EQ(copy.GetErrorType(), CE::ERROR_TYPE_DRIVER);
    EXPECT_EQ(copy.GetErrorCode(), CE::ZUL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(copy.GetDriverError(), 0x55u);
    EXPECT_EQ(copy.ErrorMessageText(), "message");
    EXPECT_EQ(copy.DebugInformationText(), "debug");
    EXPECT_EQ(copy.ErrorCodeStringText(), "Driver Error") << "matches the copy's type and code";

    // With a Win32 error the two strings agree, because the source's string was itself derived
    // from the same number, 2.
    CE win32 = win32ErrorWithTexts();
    CE win32Copy(win32);
    EXPECT_EQ(win32Copy.GetWin32Error(), 2u);
    EXPECT_EQ(win32Copy.ErrorCodeStringText(), win32.ErrorCodeStringText());
}

TEST(ConsolidatedError, CopyOfAnErrorWithoutTextsHasNone) {
    CE copy(CE{CE::IOCTL_ERROR_NOT_INVOKED});
    EXPECT_FALSE(copy.HasErrorMessage());
    EXPECT_FALSE(copy.HasDebugInformation());
    EXPECT_EQ(copy.ErrorCodeStringText(), "IOCTL Error: IOCTL not invoked.");
}

TEST(ConsolidatedError, MoveTakesTheTextsAndReleasesTheSources) {
    CE source = win32ErrorWithTexts();
    // Saved before the move, since the source has no code string afterwards.
    std::string codeString = source.ErrorCodeStringText();

    CE moved(std::move(source));
    EXPECT_EQ(moved.GetErrorType(), CE::ERROR_TYPE_WIN32);
    EXPECT_EQ(moved.GetWin32Error(), 2u);
    EXPECT_EQ(moved.ErrorMessageText(), "message line");
    EXPECT_EQ(moved.DebugInformationText(), "debug line");
    EXPECT_EQ(moved.ErrorCodeStringText(), codeString);

    // Reading the source after the move is intended here: the class leaves it without any of its
    // three texts, and these checks hold it to that.
    EXPECT_FALSE(source.HasErrorMessage());
    EXPECT_FALSE(source.HasDebugInformation());
    EXPECT_FALSE(source.HasErrorCodeString());
}

// Assignment merges. Type, code and code string come from the source, but a message or debug text
// is replaced only if the source has one. An object reused over several steps can thus still show
// the message of an earlier step.
TEST(ConsolidatedError, AssignmentKeepsTheTargetsTextsThatTheSourceLacks) {
    CE running(CE::GENERAL_ERROR_FAULT);
    running.AddErrorMessage("old message");
    running.AddDebugInformation("old debug");

    CE step(CE::ZUL_ERROR_INVALID_HANDLE);
    step.AddDebugInformation("new debug");
    // The source has a debug text and no message, so "old message" stays and "old debug" is
    // replaced. It is not joined with the new text as AddDebugInformation would do.
    running = step;

    EXPECT_EQ(running.GetErrorType(), CE::ERROR_TYPE_CODE);
    EXPECT_EQ(running.GetErrorCode(), CE::ZUL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(running.ErrorMessageText(), "old message");
    EXPECT_EQ(running.DebugInformationText(), "new debug");
    EXPECT_EQ(running.ErrorCodeStringText(), "ZUL Status: Invalid Handle");
}

// Here source and code string disagree on purpose: the type is driver, the string still that of
// the invalid handle. Assignment passes the string on as it is, so the target reads "Invalid
// Handle" where a copy would read "Driver Error".
TEST(ConsolidatedError, AssignmentCopiesTheCodeStringAsText) {
    CE source(CE::ZUL_ERROR_INVALID_HANDLE);
    source.SetStatus(CE::ERROR_TYPE_DRIVER, 7, "driver failed");

    CE target;
    target = source;
    EXPECT_EQ(target.GetErrorType(), CE::ERROR_TYPE_DRIVER);
    EXPECT_EQ(target.GetDriverError(), 7u);
    EXPECT_EQ(target.ErrorCodeStringText(), "ZUL Status: Invalid Handle")
        << "not derived anew, unlike a copy";
}

TEST(ConsolidatedError, AssignmentFromASourceWithoutCodeStringKeepsTheTargets) {
    CE source(CE::GENERAL_ERROR_FAULT);
    // Setting type 0 through SetStatus releases the code string, which gives the source without
    // one that this test needs.
    source.SetStatus(CE::ERROR_TYPE_NONE, 0);
    ASSERT_FALSE(source.HasErrorCodeString());

    CE target(CE::IOCTL_ERROR_LOCK_TIMEOUT);
    target.AddErrorMessage("kept");
    // The target becomes successful yet goes on showing the lock timeout and its old message.
    // Whether an error is present must therefore be asked of the type, through IsSuccessful or
    // IsError, and not of the texts.
    target = source;
    EXPECT_TRUE(CE::IsSuccessful(target));
    EXPECT_EQ(target.GetErrorCode(), CE::ERROR_NO_ERROR);
    EXPECT_EQ(target.ErrorCodeStringText(), "IOCTL Error: Thread failed to acquire the lock before timeout.");
    EXPECT_EQ(target.ErrorMessageText(), "kept");
}

TEST(ConsolidatedError, AssignmentOfATemporaryMergesLikeAnyOther) {
    CE running;
    running.AddErrorMessage("first step");
    // The temporary has no message, so "first step" survives. Taking over the temporary's contents
    // wholesale would lose it.
    running = CE(CE::DRIVER_ERROR_RESPONSE_TOO_SHORT);
    EXPECT_EQ(running.GetErrorCode(), CE::DRIVER_ERROR_RESPONSE_TOO_SHORT);
    EXPECT_EQ(running.ErrorMessageText(), "first step");
}

TEST(ConsolidatedError, SelfAssignmentChangesNothing) {
    CE error = win32ErrorWithTexts();
    std::string codeString = error.ErrorCodeStringText();
    // The reference names the same object, so source and target of the assignment are one. An
    // operator that released the target's texts before reading the source would leave nothing to
    // copy.
    CE& alias = error;
    error = alias;
    EXPECT_EQ(error.GetErrorType(), CE::ERROR_TYPE_WIN32);
    EXPECT_EQ(error.GetWin32Error(), 2u);
    EXPECT_EQ(error.ErrorMessageText(), "message line");
    EXPECT_EQ(error.DebugInformationText(), "debug line");
    EXPECT_EQ(error.ErrorCodeStringText(), codeString);
}

// The type follows from the code: 0x20000000 gives type 0 and the other codes type 4, including
// 0x20000001. A code without a text of its own, such as 0xA0070001, gets a placeholder string and
// keeps its value.
TEST(ConsolidatedError, SetErrorWithACode) {
    struct Case {
        std::uint32_t code;
        CE::ORFA2_ERROR_TYPE type;
        const char* codeString;
    };
    const Case cases[] = {
        {0xA0010003, CE::ERROR_TYPE_CODE, "ZUL Status: Invalid Handle"},
        {0x20000000, CE::ERROR_TYPE_NONE, "No Error"},
        {0x20000001, CE::ERROR_TYPE_CODE, "Win32 Error"},
        {0xA00100C9, CE::ERROR_TYPE_CODE, "Fault in ZUL"},
        {0xA0070001, CE::ERROR_TYPE_CODE, "Error Missing Error String"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code);
        // A new object for each case, since SetError adds its message to what is there; a reused
        // one would hold "message" several times over.
        CE error;
        error.SetError(c.code, "message");
        EXPECT_EQ(error.GetErrorType(), c.type);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.ErrorCodeStringText(), c.codeString);
        EXPECT_EQ(error.ErrorMessageText(), "message");
        EXPECT_FALSE(error.HasDebugInformation());
    }
}

// The numbers of earlier failures stay behind when the type changes: after the three calls the
// type is 4, yet 5 and 9 can still be read. Only the type tells which number belongs to the
// current error.
TEST(ConsolidatedError, SetErrorLeavesTheWin32AndDriverNumbers) {
    CE error;
    error.SetStatus(CE::ERROR_TYPE_WIN32, 5, "first");
    error.SetStatus(CE::ERROR_TYPE_DRIVER, 9, "second");
    error.SetError(CE::IOCTL_ERROR_CALL_FAILED, "call failed", "in test");
    EXPECT_EQ(error.GetWin32Error(), 5u);
    EXPECT_EQ(error.GetDriverError(), 9u);
    // Each call adds its debug text on a new line, so the lines stand in the order in which the
    // failures were reported.
    EXPECT_EQ(error.DebugInformationText(), "first\nsecond\nin test");
}

TEST(ConsolidatedError, SetErrorAddsMessageThenDebugTextWhenGiven) {
    CE error;
    error.AddErrorMessage("earlier");
    // A null message adds nothing and clears nothing, so "earlier" stays. The same holds for a
    // null debug text in the next call.
    error.SetError(CE::IOCTL_ERROR_CALL_FAILED, nullptr, "debug only");
    EXPECT_EQ(error.ErrorMessageText(), "earlier");
    EXPECT_EQ(error.DebugInformationText(), "debug only");

    CE other;
    other.SetError(CE::IOCTL_ERROR_CALL_FAILED, "message only", nullptr);
    EXPECT_EQ(other.ErrorMessageText(), "message only");
    EXPECT_FALSE(other.HasDebugInformation());

    CE bare;
    bare.SetError(CE::IOCTL_ERROR_FAULT);
    EXPECT_EQ(bare.ErrorCodeStringText(), "IOCTL Error: Fault in IOCTL code.");
    EXPECT_FALSE(bare.HasErrorMessage());
    EXPECT_FALSE(bare.HasDebugInformation());
}

// A status is translated into an error code, and the code then decides type and string. Status 0
// becomes 0x20000000 and with it type 0.
TEST(ConsolidatedError, SetErrorWithAStatus) {
    struct Case {
        std::uint32_t status;
        CE::ORFA2_ERROR_TYPE type;
        std::uint32_t code;
        const char* codeString;
    };
    // Statuses 3 and 45 end up as 0xA0010000 plus the status, 45 being 0x2D, but this is no
    // general rule: 23 and 47 lead to codes in other ranges, and 24 and 1000 fall back to
    // 0xA0000003. Note the two fallback strings: "Unknown Error" belongs to that code, while
    // "Error Missing Error String" marks a code that has no text.
    const Case cases[] = {
        {0, CE::ERROR_TYPE_NONE, 0x20000000, "No Error"},
        {3, CE::ERROR_TYPE_CODE, 0xA0010003, "ZUL Status: Invalid Handle"},
        {23, CE::ERROR_TYPE_CODE, 0xA00000AA, "The requested resource is in use-driver returned busy."},
        {45, CE::ERROR_TYPE_CODE, 0xA001002D, "Error Missing Error String"},
        {47, CE::ERROR_TYPE_CODE, 0xA0040405,
         "DRIVER Error: RAID LOZ response buffer failed field-level validation."},
        {24, CE::ERROR_TYPE_CODE, 0xA0000003, "Unknown Error"},
        {1000, CE::ERROR_TYPE_CODE, 0xA0000003, "Unknown Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        CE error;
        error.SetError(static_cast<_ZUL_Status>(c.status), "message", "debug");
        EXPECT_EQ(error.GetErrorType(), c.type);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.ErrorCodeStringText(), c.codeString);
        EXPECT_EQ(error.ErrorMessageText(), "message");
        EXPECT_EQ(error.DebugInformationText(), "debug");
    }
}

// True if SetError can be called with arguments of these types, false if no overload fits, the
// call is ambiguous or the overload is deleted. It has to be a template: outside one, an invalid
// call in a requires expression is a compile error instead of false.
template <typename... Arguments> constexpr bool setErrorAccepts = requires(CE error, Arguments... arguments) {
    error.SetError(arguments...);
};

TEST(ConsolidatedError, AStatusTakesTheFormWithADebugText) {
    // Otherwise the status number would be stored as if it were an error code.
    static_assert(!setErrorAccepts<_ZUL_Status>);
    // With a message alone the call must not compile either, in both character types. Status 3
    // taken as a code would be stored as 3 and not as 0xA0010003.
    static_assert(!setErrorAccepts<_ZUL_Status, const char*>);
    static_assert(!setErrorAccepts<_ZUL_Status, const WCHAR*>);
    static_assert(setErrorAccepts<_ZUL_Status, const char*, const char*>);
    static_assert(setErrorAccepts<_ZUL_Status, const WCHAR*, const WCHAR*>);
    // Real codes, as a DWORD or as the class's own enumeration, still need no debug text.
    static_assert(setErrorAccepts<DWORD, const char*>);
    static_assert(setErrorAccepts<CE::ORFA2_ERRORS>);
    CE error;
    // A caller with nothing to add passes null as the debug text: it selects the translating form
    // and stores no debug information.
    error.SetError(ZUL_STATUS_TIMEOUT, "message", nullptr);
    EXPECT_EQ(error.GetErrorCode(), CE::ZUL_ERROR_TIMEOUT);
    EXPECT_FALSE(error.HasDebugInformation());
}

TEST(ConsolidatedError, SetErrorUtf16FormsConvertTheirTexts) {
    CE error;
    // The accented letter is one UTF-16 unit, 00E9, and two bytes in UTF-8, C3 A9; texts are
    // stored as UTF-8.
    error.SetError(CE::ZUL_ERROR_INVALID_DISK, AXO_W("caf\u00e9"));
    EXPECT_EQ(error.GetErrorCode(), CE::ZUL_ERROR_INVALID_DISK);
    EXPECT_EQ(error.ErrorMessageText(), "caf\xC3\xA9");
    EXPECT_FALSE(error.HasDebugInformation());

    // Success set through SetError keeps the texts and adds to them, whereas SetStatus with type 0
    // drops them.
    error.SetError(CE::ERROR_NO_ERROR, AXO_W("second"), AXO_W("debug"));
    EXPECT_EQ(error.GetErrorType(), CE::ERROR_TYPE_NONE);
    EXPECT_EQ(error.ErrorMessageText(), "caf\xC3\xA9\nsecond");
    EXPECT_EQ(error.DebugInformationText(), "debug");

    error.SetError(ZUL_STATUS_TIMEOUT, static_cast<const WCHAR*>(nullptr), AXO_W("more"));
    EXPECT_EQ(error.GetErrorCode(), CE::ZUL_ERROR_TIMEOUT);
    EXPECT_EQ(error.ErrorMessageText(), "caf\xC3\xA9\nsecond");
    EXPECT_EQ(error.DebugInformationText(), "debug\nmore");
}

// What the value means depends on the type. Type 0 ignores it, type 2 stores it as the driver
// number, type 3 shows it in none of the getters, and type 4 makes it the new code. Only type 4
// derives a new code string.
TEST(ConsolidatedError, SetStatusByType) {
    struct Case {
        std::uint32_t type;
        std::uint32_t value;
        std::uint32_t code;
        std::uint32_t driverError;
        std::optional<std::string> codeString; // absent: released
        std::optional<std::string> message;
        std::optional<std::string> debug;
    };
    // For type 0 even the debug text passed in the same call is gone afterwards. For the others it
    // follows the earlier one on a new line, giving "before\nstatus".
    const Case cases[] = {
        {0, 0x77, 0x20000000, 0, std::nullopt, std::nullopt, std::nullopt},
        {2, 0x77, 0xA0010003, 0x77, "ZUL Status: Invalid Handle", "message", "before\nstatus"},
        {3, 0x77, 0xA0010003, 0, "ZUL Status: Invalid Handle", "message", "before\nstatus"},
        {4, 0xA00000AA, 0xA00000AA, 0, "The requested resource is in use-driver returned busy.", "message",
         "before\nstatus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        CE error(CE::ZUL_ERROR_INVALID_HANDLE);
        error.AddErrorMessage("message");
        error.AddDebugInformation("before");
        error.SetStatus(static_cast<CE::ORFA2_ERROR_TYPE>(c.type), c.value, "status");
        EXPECT_EQ(error.GetErrorType(), c.type);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.GetWin32Error(), 0u);
        EXPECT_EQ(error.GetDriverError(), c.driverError);
        // Presence and content are checked apart, because the text getter gives an empty string
        // both for an absent text and for an empty one.
        EXPECT_EQ(error.HasErrorCodeString(), c.codeString.has_value());
        EXPECT_EQ(error.ErrorCodeStringText(), c.codeString.value_or(""));
        EXPECT_EQ(error.HasErrorMessage(), c.message.has_value());
        EXPECT_EQ(error.ErrorMessageText(), c.message.value_or(""));
        EXPECT_EQ(error.HasDebugInformation(), c.debug.has_value());
        EXPECT_EQ(error.DebugInformationText(), c.debug.value_or(""));
    }
}

// Type 0 sets both numbers back to 0, here from 14 and 3, and stores neither the value 99 nor the
// text "gone". Reusing an object after this call carries nothing over.
TEST(ConsolidatedError, SetStatusSuccessClearsTheWin32AndDriverNumbers) {
    CE error;
    error.SetStatus(CE::ERROR_TYPE_WIN32, 14, "Malloc returned null in CTest::run");
    error.SetStatus(CE::ERROR_TYPE_DRIVER, 3, AXO_W("driver"));
    error.SetStatus(CE::ERROR_TYPE_NONE, 99, AXO_W("gone"));
    EXPECT_EQ(error.GetErrorCode(), CE::ERROR_NO_ERROR);
    EXPECT_EQ(error.GetWin32Error(), 0u);
    EXPECT_EQ(error.GetDriverError(), 0u);
    EXPECT_FALSE(error.HasDebugInformation());
}

TEST(ConsolidatedError, OutOfMemoryStatusIsAWin32Error) {
    CE error;
    error.SetStatus(CE::ERROR_TYPE_WIN32, 14,
                    "Malloc returned null in CIoctlDictionaryValues::setDictionaryFields");
    EXPECT_EQ(error.GetErrorType(), CE::ERROR_TYPE_WIN32);
    // The code only says that this is a Win32 error; which one it is, here 14, has to be read from
    // the Win32 number.
    EXPECT_EQ(error.GetErrorCode(), CE::ERROR_WIN32_ERROR);
    EXPECT_EQ(error.GetWin32Error(), 14u);
    EXPECT_EQ(error.DebugInformationText(),
              "Malloc returned null in CIoctlDictionaryValues::setDictionaryFields");
    EXPECT_FALSE(error.ErrorCodeStringText().empty());
}

TEST(ConsolidatedError, Win32CodeStringIsTheSystemTextOrEmpty) {
    CE known;
    known.SetStatus(CE::ERROR_TYPE_WIN32, 2);
    // Checked only for not being empty, since the wording comes from the system.
    EXPECT_FALSE(known.ErrorCodeStringText().empty());

    CE unknown;
    unknown.SetStatus(CE::ERROR_TYPE_WIN32, 0x7FFF0001);
    EXPECT_TRUE(unknown.HasErrorCodeString());
    // The size includes the terminator, so an empty string counts 1. This separates a number the
    // system has no text for from an object without a code string.
    EXPECT_EQ(unknown.GetErrorCodeString(static_cast<char*>(nullptr), 0), 1u) << "present and empty";
}

// Success and error depend on the type alone, so type 4 with code 0x20000000 is an error. Pending
// and busy need type 4 and their one code: 0xA00000AA with type 2 is not busy. A pending or busy
// result still counts as an error.
TEST(ConsolidatedError, ExportedTests) {
    struct Case {
        std::uint32_t type;
        std::uint32_t code;
        bool isError, isSuccessful, isPending, isBusy;
    };
    const Case cases[] = {
        {0, 0x20000000, false, true, false, false}, {4, 0xA00000AA, true, false, false, true},
        {4, 0xA0030131, true, false, true, false},  {4, 0x20000000, true, false, false, false},
        {1, 0x20000001, true, false, false, false}, {2, 0xA00000AA, true, false, false, false},
        {3, 0xA0030131, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "type " << c.type << " code 0x" << c.code);
        CE error(c.code);
        // Construction already gives type 4, and SetStatus with that type and value 0 would
        // overwrite the code with 0. Types 2 and 3 leave the constructed code in place, while 0
        // and 1 set their own, which is the one in the table.
        if (c.type != CE::ERROR_TYPE_CODE) {
            error.SetStatus(static_cast<CE::ORFA2_ERROR_TYPE>(c.type), 0);
        }
        // Confirms that the object really has the type and code of the row before the four tests
        // are judged by it.
        ASSERT_EQ(error.GetErrorType(), c.type);
        ASSERT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(CE::IsError(error), c.isError);
        EXPECT_EQ(CE::IsSuccessful(error), c.isSuccessful);
        EXPECT_EQ(CE::IsPending(error), c.isPending);
        EXPECT_EQ(CE::IsBusy(error), c.isBusy);
    }
}

} // namespace
