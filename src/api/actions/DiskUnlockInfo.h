// The argument of a disk unlock, filled by the facade. The password field is
// wiped by whoever filled it once the call returns.
#pragma once

#include <cstdint>

struct _ZUL_DiskUnlockInfo {
    char password[32];                 // at most 31 characters and a terminating zero
    std::uint32_t IsUserLevelPassword; // non-zero: user-level password; 0: master password
};
