// The registry functions the library uses, reaching the current machine. They
// keep the contracts of the Win32 functions of the same names: results are Win32
// error numbers, ERROR_SUCCESS on success.
#pragma once

#include "RegistryTypes.h"

namespace Platform {

LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);
LSTATUS RegCloseKey(HKEY key);

} // namespace Platform
