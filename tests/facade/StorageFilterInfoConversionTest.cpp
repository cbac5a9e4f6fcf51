// The facade's storage-filter record: any word but 0 means present.
#include "facade/ManagedConversions.h"
#include "facade/ManagedStorageFilterInfo.h"

#include "api/KraStorageFilterInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(StorageFilterInfoConversion, AnyWordButZeroIsPresent) {
    struct Case {
        std::uint32_t word;
        bool present;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{0x80000000, true}}) {
        EXPECT_EQ(AxoData::ToManaged(_KRA_StorageFilterInfo{c.word})->isPresent, c.present)
            << "word " << c.word;
    }
    EXPECT_FALSE(AxoData::managed_StorageFilterInfo().isPresent);
}

} // namespace
