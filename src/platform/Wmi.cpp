#include "Wmi.h"

#include "Machine.h"

namespace Platform {

// A machine without WMI: COM starts and stops, no class is registered.
HRESULT Machine::CoInitializeEx(LPVOID, DWORD) {
    return S_OK;
}

void Machine::CoUninitialize() {}

HRESULT Machine::CoInitializeSecurity(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*, DWORD,
                                      DWORD, void*, DWORD, void*) {
    return S_OK;
}

// Clears the output before failing, so a caller that tests or releases the pointer does not act on
// a stale value. A null output address is tolerated.
HRESULT Machine::CoCreateInstance(REFCLSID, IUnknown*, DWORD, REFIID, LPVOID* object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT Machine::CoSetProxyBlanket(IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, DWORD, RPC_AUTH_IDENTITY_HANDLE,
                                   DWORD) {
    return E_INVALIDARG;
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
    return CurrentMachine().CoInitializeEx(reserved, coInit);
}

void CoUninitialize() {
    CurrentMachine().CoUninitialize();
}

HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                             SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1, DWORD authnLevel,
                             DWORD impLevel, void* authList, DWORD capabilities, void* reserved3) {
    return CurrentMachine().CoInitializeSecurity(descriptor, authServiceCount, authServices, reserved1,
                                                 authnLevel, impLevel, authList, capabilities, reserved3);
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                         LPVOID* object) {
    return CurrentMachine().CoCreateInstance(classId, outer, context, interfaceId, object);
}

HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, OLECHAR* principalName,
                          DWORD authnLevel, DWORD impLevel, RPC_AUTH_IDENTITY_HANDLE authInfo,
                          DWORD capabilities) {
    return CurrentMachine().CoSetProxyBlanket(proxy, authnService, authzService, principalName, authnLevel,
                                              impLevel, authInfo, capabilities);
}

} // namespace Platform
