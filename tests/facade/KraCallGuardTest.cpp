// The pattern around a C API call: each outcome with the exact lines it gives.
#include "facade/KraCallGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using AxoData::ErrorList;
using AxoData::GuardedKraCall;
using AxoData::KraCallTexts;
using AxoData::Succeeded;
using CE = CConsolidatedError;

// Each field has a text of its own, so an expected message shows which of the three outcomes
// supplied it: a caught error object, an unknown fault or a failing record.
KraCallTexts facadeTexts() {
    KraCallTexts texts;
    texts.caughtMessages = {"caught line"};
    texts.caughtDebug = "caught debug";
    texts.unknownFault = "Unknown fault or exception in KraSomething().";
    texts.unknownMessages = {"unknown line"};
    texts.recordMessages = {"record line 1", "record line 2"};
    texts.recordDebug = "record debug";
    return texts;
}

// Widens byte by byte, enough for the ASCII texts used here.
std::u16string u16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Takes the code's text from the error class itself, so the tests do not depend on its wording.
std::u16string codeStringOf(CE::ORFA2_ERRORS code) {
    return u16(CE(code).ErrorCodeStringText());
}

CE driverError() {
    CE error;
    error.SetError(CE::IOCTL_ERROR_VERIFICATION_FAILED, "driver message", "driver debug");
    return error;
}

// Runs the pattern and records its outcome.
template <typename Call> ErrorList run(Call call, bool expectSuccess = false) {
    // facadeTexts is passed as a function, not as its result: the guard calls it when it needs the
    // texts. Succeeded both gives the verdict and adds the error to the list.
    ErrorList errors;
    EXPECT_EQ(Succeeded(GuardedKraCall(call, facadeTexts), errors), expectSuccess);
    return errors;
}

TEST(KraCallGuard, ACaughtErrorObjectKeepsItsLinesAndGetsTheFacadesLines) {
    // The return type has to be spelled out, because a lambda that only throws would be deduced as
    // returning void.
    ErrorList errors = run([]() -> _KRA_Error { throw driverError(); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->ErrorType, 4);
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(CE::IOCTL_ERROR_VERIFICATION_FAILED));
    EXPECT_EQ(errors[0]->Error, codeStringOf(CE::IOCTL_ERROR_VERIFICATION_FAILED));
    // The thrown object's own line comes first and the facade's is added after a line break. The
    // code's text is not part of the message here, unlike with a failing record.
    EXPECT_EQ(errors[0]->ErrorMessage, u"driver message\ncaught line");
    EXPECT_EQ(errors[0]->DebugInformation, u"driver debug\ncaught debug");
}

TEST(KraCallGuard, AnErrorObjectThrownByPointerIsCaughtLikeOneThrownByValue) {
    // AddressSanitizer's leak check shows that the object is deleted.
    ErrorList errors = run([]() -> _KRA_Error {
        auto* thrown = new CE(CE::IOCTL_ERROR_OWNER_RELOCK);
        thrown->AddDebugInformation("relock debug");
        throw thrown;
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(CE::IOCTL_ERROR_OWNER_RELOCK));
    // The object was built from a code alone and has no message, so the facade's line stands
    // without a line break before it.
    EXPECT_EQ(errors[0]->ErrorMessage, u"caught line");
    EXPECT_EQ(errors[0]->DebugInformation, u"relock debug\ncaught debug");
}

TEST(KraCallGuard, ANullErrorPointerIsAnUnknownFault) {
    // The cast gives the null the type of an error pointer, so it arrives by the same route as the
    // object above, but there is nothing to read from it and the outcome is the unknown fault.
    ErrorList errors = run([]() -> _KRA_Error { throw static_cast<CE*>(nullptr); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(CE::ZUL_ERROR_FAILED));
}

TEST(KraCallGuard, AnyOtherExceptionIsAnUnknownFaultWithTheStepsText) {
    ErrorList errors = run([]() -> _KRA_Error { throw std::runtime_error("anything"); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->ErrorType, 4);
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(0xA001000F));
    EXPECT_EQ(errors[0]->Error, codeStringOf(CE::ZUL_ERROR_FAILED));
    EXPECT_EQ(errors[0]->ErrorMessage, u"Unknown fault or exception in KraSomething().\nunknown line");
    // The exception's own text, "anything", appears in neither field.
    EXPECT_EQ(errors[0]->DebugInformation, u"");
}

TEST(KraCallGuard, AFailingRecordIsRebuiltFromItsStatusWithItsTextsThenTheFacades) {
    CE busy(CE::GENERAL_ERROR_DRIVER_BUSY);
    busy.AddErrorMessage("busy message");
    busy.AddDebugInformation("busy debug");
    ErrorList errors = run([&] { return ConvertToKraError(busy); });
    ASSERT_EQ(errors.size(), 1u);
    const std::u16string codeString = codeStringOf(CE::GENERAL_ERROR_DRIVER_BUSY);
    EXPECT_EQ(errors[0]->ErrorType, 4);
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(0xA00000AA));
    EXPECT_TRUE(errors[0]->IsBusyError());
    EXPECT_EQ(errors[0]->Error, codeString);
    // The order is the code's text, the record's own message, then the facade's lines. The code's
    // text leads because the error object is made anew from the status.
    EXPECT_EQ(errors[0]->ErrorMessage, codeString + u"\nbusy message\nrecord line 1\nrecord line 2");
    EXPECT_EQ(errors[0]->DebugInformation, u"busy debug\nrecord debug");
}

TEST(KraCallGuard, ARecordCarriesOnlyItsStatusAsANumber) {
    // The code of a framework error crosses as status 16 and comes back as that status's code.
    ErrorList errors = run([] { return ConvertToKraError(driverError()); });
    ASSERT_EQ(errors.size(), 1u);
    // Thrown, the same error keeps its code, as the first test shows; returned as a record it
    // comes back with the internal-error code. Its texts do cross, as the debug line below shows.
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(CE::ZUL_ERROR_INTERNAL_ERROR));
    EXPECT_EQ(errors[0]->DebugInformation, u"driver debug\nrecord debug");
}

TEST(KraCallGuard, ARecordOfTypeZeroIsASuccessAndAsksForNoTexts) {
    ErrorList errors;
    bool textsAsked = false;
    auto texts = [&] {
        textsAsked = true;
        return facadeTexts();
    };
    // A not-supported answer of type 0 is discarded as a success.
    _KRA_Error notSupported{};
    // The status is a failure while the type stays 0: the type alone decides.
    notSupported.status = ZUL_STATUS_NOT_SUPPORTED;
    EXPECT_TRUE(Succeeded(GuardedKraCall([&] { return notSupported; }, texts), errors));
    EXPECT_TRUE(errors.empty());
    // The texts are built only for a failure, so a caller's text function must not be relied on to
    // run.
    EXPECT_FALSE(textsAsked);
}

} // namespace
