#include "platform/Machine.h"

#include <gtest/gtest.h>

namespace {

TEST(EmptyMachineRegistryAndWmi, HasNoKeysAndNoWmi) {
    Platform::EmptyMachine empty;
    HKEY key = nullptr;
    EXPECT_EQ(empty.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MiniNT", 0,
                                  KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    void* locator = &key;
    EXPECT_EQ(
        empty.CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, &locator),
        static_cast<HRESULT>(REGDB_E_CLASSNOTREG));
    EXPECT_EQ(locator, nullptr);
}

} // namespace
