// The refusal codes of the actions: the status number in the low 16 bits of a
// code of family 0xA001, and the status the C API record then shows.
#include "api/actions/ActionRefusal.h"
#include "errors/KraError.h"

#include <gtest/gtest.h>

namespace {

TEST(ActionRefusalTest, TheCodeCarriesTheStatusAndTheRecordShowsWhatTheMapGives) {
    const struct {
        DWORD status;
        DWORD code;
        std::uint32_t shown;
    } cases[] = {
        {3, 0xA0010003, 3},
        {8, 0xA0010008, 8},
        {14, 0xA001000E, 14},
        {18, 0xA0010012, 18},
        {19, 0xA0010013, 19},
        {20, 0xA0010014, 20},
        {30, 0xA001001E, 30},
        {36, 0xA0010024, 36},
        {43, 0xA001002B, 43},
        // A number without a row of its own keeps it in the code; the map knows no
        // status for that code and shows the internal error.
        {38, 0xA0010026, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        CConsolidatedError refusal = ActionRefusal::Refuse(c.status, c.status == 38 ? "unfit" : nullptr);
        EXPECT_EQ(refusal.GetErrorType(), CConsolidatedError::ERROR_TYPE_CODE);
        EXPECT_EQ(refusal.GetErrorCode(), c.code);
        _KRA_Error record = ConvertToKraError(refusal);
        EXPECT_EQ(record.status, c.shown);
        EXPECT_EQ(record.errorType, 4u);
        EXPECT_EQ(record.errorCode, c.code);
        EXPECT_EQ(record.errorMessage != nullptr, c.status == 38);
        CleanupKraError(&record);
    }
}

} // namespace
