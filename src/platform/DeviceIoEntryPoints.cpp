#include "DeviceIoEntryPoints.h"

#include "Machine.h"
#include "ProcessState.h"

// Constant-initialised, so they are set before any static initialiser runs.
constinit CreateFileAFunction createFileAPtr = &Platform::MachineCreateFileA;
constinit DeviceIoControlFunction deviceIoControlPtr = &Platform::MachineDeviceIoControl;
constinit CloseHandleFunction closeHandlePtr = &Platform::MachineCloseHandle;

namespace Platform {

HANDLE MachineCreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
    return CurrentMachine().CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL MachineDeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                            DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) {
    return CurrentMachine().DeviceIoControl(device, controlCode, inBuffer, inSize, outBuffer, outSize,
                                            bytesReturned, overlapped);
}

BOOL MachineCloseHandle(HANDLE device) {
    return CurrentMachine().CloseHandle(device);
}

} // namespace Platform
