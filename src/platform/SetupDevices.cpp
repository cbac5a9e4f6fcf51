#include "SetupDevices.h"

#include "Machine.h"

namespace Platform {

HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent) {
    return CurrentMachine().SetupDiCreateDeviceInfoList(setupClass, parent);
}

HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent, DWORD flags,
                                HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved) {
    return CurrentMachine().SetupDiGetClassDevsExW(setupClass, enumerator, parent, flags, existingSet,
                                                   machineName, reserved);
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) {
    return CurrentMachine().SetupDiEnumDeviceInfo(set, index, device);
}

BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize,
                               DWORD flags) {
    return CurrentMachine().SetupDiGetDevicePropertyW(set, device, key, type, buffer, size, requiredSize,
                                                      flags);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    return CurrentMachine().SetupDiDestroyDeviceInfoList(set);
}

HANDLE CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                   CREATEFILE2_EXTENDED_PARAMETERS* parameters) {
    return CurrentMachine().CreateFile2(path, access, share, disposition, parameters);
}

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                     DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) {
    // Goes straight to the machine, so replacing deviceIoControlPtr does not affect requests sent
    // from here.
    return CurrentMachine().DeviceIoControl(device, controlCode, inBuffer, inSize, outBuffer, outSize,
                                            bytesReturned, overlapped);
}

BOOL CloseDevice(HANDLE device) {
    return CurrentMachine().CloseHandle(device);
}

} // namespace Platform
