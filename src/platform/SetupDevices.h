// The setup-device functions and CreateFile2, reaching the current machine.
#pragma once

#include "Win32Types.h"

namespace Platform {

HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent);
HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent, DWORD flags,
                                HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device);
BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// Device I/O that the middleware sends directly, not through the entry points.
HANDLE CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                   CREATEFILE2_EXTENDED_PARAMETERS* parameters);
BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                     DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped);
BOOL CloseDevice(HANDLE device);

} // namespace Platform
