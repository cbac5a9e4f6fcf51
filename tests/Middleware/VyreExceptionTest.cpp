/*
 * Pins down where the two exception types get their error code. A VyreException built without a
 * code takes the last error, one built with a code keeps that code, and a ZulException uses its
 * status, also when caught as its base class.
 */
#include "Middleware/VyreException.h"

#include "platform/ThreadState.h"

#include <gtest/gtest.h>

namespace {

TEST(VyreException, TakesTheLastErrorOfTheMomentOfConstruction) {
    for (DWORD error : {DWORD{0}, DWORD{5}, DWORD{1460}}) {
        SCOPED_TRACE(error);
        Platform::SetLastError(error);
        // No code is passed here, so the constructor reads the last error itself. Setting 99
        // afterwards shows that GetCode returns the stored value and does not ask again.
        ZUL::VyreException exception("message", "void f()", "Middleware/Ioctl", 42);
        Platform::SetLastError(99);
        EXPECT_EQ(exception.GetCode(), error);
    }
}

TEST(VyreException, CarriesEveryFieldThroughCopies) {
    ZUL::VyreException original("Too many controller devices retrieved.", 87, "void ZUL::f(int)",
                                "Middleware/DeviceBuilder", 120);
    ZUL::VyreException copy = original;
    EXPECT_STREQ(copy.what(), "Too many controller devices retrieved.");
    EXPECT_EQ(copy.GetMessageText(), "Too many controller devices retrieved.");
    EXPECT_EQ(copy.GetFunction(), "void ZUL::f(int)");
    EXPECT_EQ(copy.GetFile(), "Middleware/DeviceBuilder");
    EXPECT_EQ(copy.GetLine(), 120u);
    EXPECT_EQ(copy.GetCode(), 87u);
}

TEST(ZulException, StoresTheStatusAsCodeAndIsAVyreException) {
    // The last error 31 differs from the status 264, so the checks below fail if the base class
    // picks up the last error instead.
    Platform::SetLastError(31);
    try {
        throw ZUL::ZulException("IOCTL completed with error.", 264, "void g()",
                                "Middleware/GenericManagement", 7);
    } catch (const ZUL::VyreException& caught) {
        EXPECT_EQ(caught.GetCode(), 264u);
        const auto* zul = dynamic_cast<const ZUL::ZulException*>(&caught);
        ASSERT_NE(zul, nullptr);
        EXPECT_EQ(zul->GetStatus(), 264u);
        EXPECT_EQ(zul->GetFile(), "Middleware/GenericManagement");
    }
}

} // namespace
