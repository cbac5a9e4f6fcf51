// A version as four numbers.
#pragma once

#include "RecordLayout.h"

#include <cstdint>

struct _KRA_VersionInfo {
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t hotFixNum;
    std::uint32_t buildNum;
};

// The four 32-bit words lie back to back from offset 0, so there is no padding and the size is 4 *
// 4 = 16.
KRA_RECORD_SIZE(_KRA_VersionInfo, 16);
KRA_FIELD_AT(_KRA_VersionInfo, majorVersion, 0);
KRA_FIELD_AT(_KRA_VersionInfo, minorVersion, 4);
KRA_FIELD_AT(_KRA_VersionInfo, hotFixNum, 8);
KRA_FIELD_AT(_KRA_VersionInfo, buildNum, 12);
