// The real machine of a Windows process.
#pragma once

#include "Machine.h"

namespace Platform {

class OperatingSystemMachine : public Machine {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                       DWORD flags, HANDLE templateFile) override;
    BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                         DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE device) override;
};

} // namespace Platform
