// The two queries about the library rather than one object. Neither uses the
// session table nor tests the initialised flag: they work before KraInitialize
// and after KraFinalize.
#pragma once

#include "KraStorageFilterInfo.h"
#include "KraSystemInfo.h"

#include "errors/KraError.h"

// Registry keys (under HKEY_LOCAL_MACHINE, 64-bit view) of the e-mail switch.
inline constexpr char EMAIL_SWITCH_KEY_ENTERPRISE[] = "SOFTWARE\\WOW6432Node\\Quarn\\VYRE";
inline constexpr char EMAIL_SWITCH_KEY_CLIENT[] = "SOFTWARE\\Quarn\\JURN";
inline constexpr char EMAIL_SWITCH_VALUE[] = "DisableEmail";

// Runs a discovery of its own. The caller passes a zeroed record: only the
// fixed fields are written, and the feature flags only ever set to 1.
_KRA_Error KraGetSystemInfo(_KRA_SystemInfo* info);
// Always reports that no storage filter is present.
_KRA_Error KraGetStorageFilterInfo(_KRA_StorageFilterInfo* info);
