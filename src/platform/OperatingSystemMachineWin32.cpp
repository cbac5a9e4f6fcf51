#include "OperatingSystemMachine.h"

namespace Platform {

HANDLE OperatingSystemMachine::CreateFileA(LPCSTR path, DWORD access, DWORD share,
                                           SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                                           HANDLE templateFile) {
    return ::CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL OperatingSystemMachine::DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize,
                                             LPVOID outBuffer, DWORD outSize, LPDWORD bytesReturned,
                                             OVERLAPPED* overlapped) {
    return ::DeviceIoControl(device, controlCode, inBuffer, inSize, outBuffer, outSize, bytesReturned,
                             overlapped);
}

BOOL OperatingSystemMachine::CloseHandle(HANDLE device) {
    return ::CloseHandle(device);
}

HANDLE OperatingSystemMachine::CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                                           CREATEFILE2_EXTENDED_PARAMETERS* parameters) {
    // Flags and attributes travel inside parameters here, unlike in CreateFileA, where they are an
    // argument of their own.
    return ::CreateFile2(path, access, share, disposition, parameters);
}

HDEVINFO OperatingSystemMachine::SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent) {
    // A failed call gives INVALID_HANDLE_VALUE, not null, so callers must compare with that.
    return ::SetupDiCreateDeviceInfoList(setupClass, parent);
}

HDEVINFO OperatingSystemMachine::SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator,
                                                        HWND parent, DWORD flags, HDEVINFO existingSet,
                                                        LPCWSTR machineName, PVOID reserved) {
    return ::SetupDiGetClassDevsExW(setupClass, enumerator, parent, flags, existingSet, machineName,
                                    reserved);
}

BOOL OperatingSystemMachine::SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) {
    // Callers count index up from 0 until this returns FALSE with ERROR_NO_MORE_ITEMS.
    return ::SetupDiEnumDeviceInfo(set, index, device);
}

BOOL OperatingSystemMachine::SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device,
                                                       const DEVPROPKEY* key, DEVPROPTYPE* type, PBYTE buffer,
                                                       DWORD size, PDWORD requiredSize, DWORD flags) {
    return ::SetupDiGetDevicePropertyW(set, device, key, type, buffer, size, requiredSize, flags);
}

BOOL OperatingSystemMachine::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    return ::SetupDiDestroyDeviceInfoList(set);
}

HDEVINFO OperatingSystemMachine::SetupDiGetClassDevsA(const GUID* interfaceClass, LPCSTR enumerator,
                                                      HWND parent, DWORD flags) {
    return ::SetupDiGetClassDevsA(interfaceClass, enumerator, parent, flags);
}

BOOL OperatingSystemMachine::SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device,
                                                         const GUID* interfaceClass, DWORD index,
                                                         SP_DEVICE_INTERFACE_DATA* interfaceData) {
    return ::SetupDiEnumDeviceInterfaces(set, device, interfaceClass, index, interfaceData);
}

BOOL OperatingSystemMachine::SetupDiGetDeviceInterfaceDetailA(HDEVINFO set,
                                                              SP_DEVICE_INTERFACE_DATA* interfaceData,
                                                              SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail,
                                                              DWORD size, PDWORD requiredSize,
                                                              SP_DEVINFO_DATA* device) {
    return ::SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, size, requiredSize, device);
}

Machine& DefaultMachine() {
    // Built on the first call, so it is ready even when a static initialiser asks for it.
    // MachinePosix.cpp defines the same function, so a build can link just one of the two.
    static OperatingSystemMachine machine;
    return machine;
}

} // namespace Platform
