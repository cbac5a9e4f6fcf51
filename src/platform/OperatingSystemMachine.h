// The real machine of a Windows process.
#pragma once

#include "Machine.h"

namespace Platform {

class OperatingSystemMachine : public Machine {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override;
    BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                         DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE device) override;
    HANDLE CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                       CREATEFILE2_EXTENDED_PARAMETERS* parameters) override;
    HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent) override;
    HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent, DWORD flags,
                                    HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved) override;
    BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                                   DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize,
                                   DWORD flags) override;
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override;
    HDEVINFO SetupDiGetClassDevsA(const GUID* interfaceClass, LPCSTR enumerator, HWND parent,
                                  DWORD flags) override;
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* interfaceClass,
                                     DWORD index, SP_DEVICE_INTERFACE_DATA* interfaceData) override;
    BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                          SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                          PDWORD requiredSize, SP_DEVINFO_DATA* device) override;

    // OperatingSystemRegistryWin32.cpp
    LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) override;
    // size goes in as the capacity of data in bytes and comes back as the size of the value.
    LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD size) override;
    LSTATUS RegCloseKey(HKEY key) override;

    // OperatingSystemWmiWin32.cpp
    HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) override;
    void CoUninitialize() override;
    HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                 SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1, DWORD authnLevel,
                                 DWORD impLevel, void* authList, DWORD capabilities,
                                 void* reserved3) override;
    HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                             LPVOID* object) override;
    HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, OLECHAR* principalName,
                              DWORD authnLevel, DWORD impLevel, RPC_AUTH_IDENTITY_HANDLE authInfo,
                              DWORD capabilities) override;

    // OperatingSystemMetricsWin32.cpp
    int GetSystemMetrics(int index) override;

    // OperatingSystemConfigManagerWin32.cpp
    CONFIGRET CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags,
                                    HMACHINE machine) override;
    CONFIGRET CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine) override;
};

} // namespace Platform
