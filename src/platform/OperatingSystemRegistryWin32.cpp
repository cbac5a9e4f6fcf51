#include "OperatingSystemMachine.h"

namespace Platform {

LSTATUS OperatingSystemMachine::RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access,
                                              PHKEY result) {
    return ::RegOpenKeyExA(root, subKey, options, access, result);
}

LSTATUS OperatingSystemMachine::RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                                 LPBYTE data, LPDWORD size) {
    // A null data pointer with a valid size asks for the value's length alone.
    return ::RegQueryValueExA(key, valueName, reserved, type, data, size);
}

LSTATUS OperatingSystemMachine::RegCloseKey(HKEY key) {
    return ::RegCloseKey(key);
}

} // namespace Platform
