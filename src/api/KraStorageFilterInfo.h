// Whether a storage filter is present; the C API always reports none.
#pragma once

#include "RecordLayout.h"

#include <cstdint>

struct _KRA_StorageFilterInfo {
    std::uint32_t isPresent;
};

KRA_RECORD_SIZE(_KRA_StorageFilterInfo, 4);
KRA_FIELD_AT(_KRA_StorageFilterInfo, isPresent, 0);
