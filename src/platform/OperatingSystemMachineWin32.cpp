#include "OperatingSystemMachine.h"

namespace Platform {

HANDLE OperatingSystemMachine::CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                           DWORD disposition, DWORD flags, HANDLE templateFile) {
    return ::CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

BOOL OperatingSystemMachine::DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize,
                                             LPVOID outBuffer, DWORD outSize, LPDWORD bytesReturned,
                                             OVERLAPPED* overlapped) {
    return ::DeviceIoControl(device, controlCode, inBuffer, inSize, outBuffer, outSize, bytesReturned, overlapped);
}

BOOL OperatingSystemMachine::CloseHandle(HANDLE device) { return ::CloseHandle(device); }

Machine& DefaultMachine() {
    static OperatingSystemMachine machine;
    return machine;
}

} // namespace Platform
