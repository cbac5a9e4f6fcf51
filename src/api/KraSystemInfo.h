// What the C API reports about the library itself. Flags are words holding 0 or 1.
#pragma once

#include "KraVersionInfo.h"
#include "RecordLayout.h"

#include <cstdint>

// Carries the library's versions, its session limit and its feature flags in one flat record at
// fixed offsets, which KraGetSystemInfo fills. Adding, moving or resizing a field shifts those
// behind it, so the size and offset lines below, and callers built against this layout, have to
// change with it.
struct _KRA_SystemInfo {
    std::uint32_t interfaceVersionMajor;
    std::uint32_t interfaceVersionMinor;
    char libraryVersion[32];
    std::uint32_t maxSessions;
    std::uint32_t setVolCacheSizeSupport;
    std::uint32_t passthroughCommandSupport;
    _KRA_VersionInfo libraryVersionInfo;
    std::uint32_t isEnterprise;
    std::uint32_t isEmailDisabled;
    std::uint32_t isReadPatrolEnabled;
    std::uint32_t isVolumeWriteBackCacheEnabled;
    std::uint32_t isCloseRaidWriteHoleEnabled;
    std::uint32_t isHoxEnabled;
    std::uint32_t isNvmeEnabled;
};

// Two words and the 32-byte text end at 40, three more words at 52, the 16-byte version record at
// 68, and seven flags at 96.
KRA_RECORD_SIZE(_KRA_SystemInfo, 96);
KRA_FIELD_AT(_KRA_SystemInfo, interfaceVersionMajor, 0);
KRA_FIELD_AT(_KRA_SystemInfo, interfaceVersionMinor, 4);
KRA_FIELD_AT(_KRA_SystemInfo, libraryVersion, 8);
KRA_FIELD_AT(_KRA_SystemInfo, maxSessions, 40);
KRA_FIELD_AT(_KRA_SystemInfo, setVolCacheSizeSupport, 44);
KRA_FIELD_AT(_KRA_SystemInfo, passthroughCommandSupport, 48);
KRA_FIELD_AT(_KRA_SystemInfo, libraryVersionInfo, 52);
KRA_FIELD_AT(_KRA_SystemInfo, isEnterprise, 68);
KRA_FIELD_AT(_KRA_SystemInfo, isEmailDisabled, 72);
KRA_FIELD_AT(_KRA_SystemInfo, isReadPatrolEnabled, 76);
KRA_FIELD_AT(_KRA_SystemInfo, isVolumeWriteBackCacheEnabled, 80);
KRA_FIELD_AT(_KRA_SystemInfo, isCloseRaidWriteHoleEnabled, 84);
KRA_FIELD_AT(_KRA_SystemInfo, isHoxEnabled, 88);
KRA_FIELD_AT(_KRA_SystemInfo, isNvmeEnabled, 92);
