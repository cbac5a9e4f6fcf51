#include "Registry.h"

#include "Machine.h"

namespace Platform {

// A machine without a registry: no key exists.
LSTATUS Machine::RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) {
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS Machine::RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
    return ERROR_INVALID_HANDLE;
}

LSTATUS Machine::RegCloseKey(HKEY) {
    return ERROR_INVALID_HANDLE;
}

LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return CurrentMachine().RegOpenKeyExA(root, subKey, options, access, result);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
    return CurrentMachine().RegQueryValueExA(key, valueName, reserved, type, data, size);
}

LSTATUS RegCloseKey(HKEY key) {
    return CurrentMachine().RegCloseKey(key);
}

} // namespace Platform
