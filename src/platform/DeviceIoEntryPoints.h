// The three process-wide device-I/O entry points. At load they point at the
// current machine; every device open, request send and close of the driver
// requests goes through them.
#pragma once

#include "Win32Types.h"

using CreateFileAFunction = HANDLE (*)(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                       DWORD disposition, DWORD flags, HANDLE templateFile);
using DeviceIoControlFunction = BOOL (*)(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize,
                                         LPVOID outBuffer, DWORD outSize, LPDWORD bytesReturned,
                                         OVERLAPPED* overlapped);
using CloseHandleFunction = BOOL (*)(HANDLE device);

extern CreateFileAFunction createFileAPtr;
extern DeviceIoControlFunction deviceIoControlPtr;
extern CloseHandleFunction closeHandlePtr;

namespace Platform {

// The functions the entry points hold at load: they forward to the current machine.
HANDLE MachineCreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL MachineDeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                            DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped);
BOOL MachineCloseHandle(HANDLE device);

} // namespace Platform
