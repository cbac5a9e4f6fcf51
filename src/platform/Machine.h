// Everything the library asks of the machine it runs on goes through the
// process-wide current Machine. On Windows the default machine is the operating
// system; elsewhere it is an empty machine without devices. Tests install a
// simulated machine.
#pragma once

#include "Win32Types.h"

namespace Platform {

class Machine {
public:
    virtual ~Machine() = default;

    // Device I/O, with the contracts of the Win32 functions of the same names:
    // failures return INVALID_HANDLE_VALUE / FALSE and set the thread's last error.
    virtual HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                               DWORD disposition, DWORD flags, HANDLE templateFile) = 0;
    virtual BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize,
                                 LPVOID outBuffer, DWORD outSize, LPDWORD bytesReturned,
                                 OVERLAPPED* overlapped) = 0;
    virtual BOOL CloseHandle(HANDLE device) = 0;
};

// A machine without devices: every open fails with ERROR_FILE_NOT_FOUND.
class EmptyMachine : public Machine {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override;
    BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                         DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE device) override;
};

// The machine the process starts with.
Machine& DefaultMachine();
Machine& CurrentMachine();
// Installs a machine (null restores the default); returns the previous one.
Machine* InstallMachine(Machine* machine);

} // namespace Platform
