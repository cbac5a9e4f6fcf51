#include "OperatingSystemMachine.h"

namespace Platform {

HRESULT OperatingSystemMachine::CoInitializeEx(LPVOID reserved, DWORD coInit) {
    // S_FALSE, for a thread already initialised, is also a success and needs its own
    // CoUninitialize.
    return ::CoInitializeEx(reserved, coInit);
}

void OperatingSystemMachine::CoUninitialize() {
    ::CoUninitialize();
}

HRESULT OperatingSystemMachine::CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                                     SOLE_AUTHENTICATION_SERVICE* authServices,
                                                     void* reserved1, DWORD authnLevel, DWORD impLevel,
                                                     void* authList, DWORD capabilities, void* reserved3) {
    return ::CoInitializeSecurity(descriptor, authServiceCount, authServices, reserved1, authnLevel, impLevel,
                                  authList, capabilities, reserved3);
}

HRESULT OperatingSystemMachine::CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context,
                                                 REFIID interfaceId, LPVOID* object) {
    return ::CoCreateInstance(classId, outer, context, interfaceId, object);
}

HRESULT OperatingSystemMachine::CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService,
                                                  OLECHAR* principalName, DWORD authnLevel, DWORD impLevel,
                                                  RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities) {
    return ::CoSetProxyBlanket(proxy, authnService, authzService, principalName, authnLevel, impLevel,
                               authInfo, capabilities);
}

} // namespace Platform
