// Actions the library does not support: each answers "not supported" (status
// 14, error type 0) without reading its arguments, without the initialisation
// test and without a session. The system info declares volume cache sizes and
// pass-through commands unsupported.
#pragma once

#include "errors/KraError.h"

#include <cstdint>

// The volume cache size an application asks for (not read).
struct _ZUL_VolCacheSize {
    std::uint32_t volumeHandle;
    std::uint32_t cacheSizeMB;
};

// The direction of a pass-through command's data (not read).
enum _ZUL_DataDirection : std::uint32_t {
    ZulDataDirectionNone = 0,
    ZulDataDirectionIn = 1,
    ZulDataDirectionOut = 2,
};

// A storage area of a controller or disk (not read).
enum _ZUL_StorageArea : std::uint32_t {
    ZulStorageAreaNone = 0,
};

_KRA_Error KraSetVolCacheSize(_ZUL_VolCacheSize cacheSize);
_KRA_Error KraPassthroughCommand(DWORD handle, void* command, void* data, std::uint32_t length,
                                 _ZUL_DataDirection direction);
_KRA_Error KraReadStorageArea(DWORD handle, _ZUL_StorageArea area, void* buffer, std::uint32_t length);
_KRA_Error KraWriteStorageArea(DWORD handle, _ZUL_StorageArea area, void* buffer, std::uint32_t length);
