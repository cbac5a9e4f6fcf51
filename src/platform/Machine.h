// Everything the library asks of the machine it runs on goes through the
// process-wide current Machine. On Windows the default machine is the operating
// system; elsewhere it is an empty machine without devices. Tests install a
// simulated machine.
#pragma once

#include "ConfigManagerTypes.h"
#include "RegistryTypes.h"
#include "Win32Types.h"
#include "WmiTypes.h"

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
    virtual HANDLE CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                               CREATEFILE2_EXTENDED_PARAMETERS* parameters) = 0;

    // Device tree, with the contracts of the setup-device functions of the same names.
    virtual HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent) = 0;
    virtual HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent,
                                            DWORD flags, HDEVINFO existingSet, LPCWSTR machineName,
                                            PVOID reserved) = 0;
    virtual BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) = 0;
    virtual BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                                           DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize,
                                           DWORD flags) = 0;
    virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) = 0;

    // Registry, with the contracts of the Win32 functions of the same names. By
    // default no key exists (Registry.cpp).
    virtual LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
    virtual LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD size);
    virtual LSTATUS RegCloseKey(HKEY key);

    // The COM calls of the WMI client, with the contracts of the functions of the
    // same names. By default COM starts and stops and there is no WMI (Wmi.cpp).
    virtual HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
    virtual void CoUninitialize();
    virtual HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                         SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1,
                                         DWORD authnLevel, DWORD impLevel, void* authList, DWORD capabilities,
                                         void* reserved3);
    virtual HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                                     LPVOID* object);
    virtual HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService,
                                      OLECHAR* principalName, DWORD authnLevel, DWORD impLevel,
                                      RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities);

    // With the contract of the Win32 function of the same name. By default every
    // metric reads as 0 (SystemMetrics.cpp).
    virtual int GetSystemMetrics(int index);

    // Device interfaces, with the contracts of the setup-device functions of the
    // same names. By default there is no interface (DiskInterfaces.cpp).
    virtual HDEVINFO SetupDiGetClassDevsA(const GUID* interfaceClass, LPCSTR enumerator, HWND parent,
                                          DWORD flags);
    virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device,
                                             const GUID* interfaceClass, DWORD index,
                                             SP_DEVICE_INTERFACE_DATA* interfaceData);
    virtual BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                                  SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                                  PDWORD requiredSize, SP_DEVINFO_DATA* device);
    // The configuration manager, with the contracts of the functions of the same
    // names. By default only the root node exists and re-enumerating it finds
    // nothing (ConfigManager.cpp).
    virtual CONFIGRET CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags,
                                            HMACHINE machine);
    virtual CONFIGRET CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine);
};

// A machine without devices: every open fails with ERROR_FILE_NOT_FOUND.
class EmptyMachine : public Machine {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override;
    BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                         DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE device) override;
    HANDLE CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                       CREATEFILE2_EXTENDED_PARAMETERS* parameters) override;
    // An empty device tree: lists can be made, and hold no device.
    HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent) override;
    HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent, DWORD flags,
                                    HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved) override;
    BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                                   DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize,
                                   DWORD flags) override;
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override;
};

// The machine the process starts with.
Machine& DefaultMachine();
Machine& CurrentMachine();
// Installs a machine (null restores the default); returns the previous one.
Machine* InstallMachine(Machine* machine);

} // namespace Platform
