/*
 * Supplies the device-interface calls in two layers: free functions that forward to the current
 * machine, and default Machine methods that behave as if no interfaces exist. Each default sets
 * the thread's last error before returning its failure value, because callers of these functions
 * learn the reason from there.
 */
#include "DiskInterfaces.h"

#include "Machine.h"
#include "ThreadState.h"

namespace Platform {

// A machine without device interfaces: no list can be made.
HDEVINFO Machine::SetupDiGetClassDevsA(const GUID*, LPCSTR, HWND, DWORD) {
    SetLastError(ERROR_INVALID_DATA);
    // SetupDiGetClassDevs reports failure with INVALID_HANDLE_VALUE, so a null test would miss it.
    return INVALID_HANDLE_VALUE;
}

BOOL Machine::SetupDiEnumDeviceInterfaces(HDEVINFO, SP_DEVINFO_DATA*, const GUID*, DWORD,
                                          SP_DEVICE_INTERFACE_DATA*) {
    // This code is the normal end of an enumeration, so a caller's loop over the index stops at
    // once, as with an empty list.
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

BOOL Machine::SetupDiGetDeviceInterfaceDetailA(HDEVINFO, SP_DEVICE_INTERFACE_DATA*,
                                               SP_DEVICE_INTERFACE_DETAIL_DATA_A*, DWORD, PDWORD,
                                               SP_DEVINFO_DATA*) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The machine is looked up on each call. A device set belongs to the machine that made it, so the
// current machine should stay the same from listing through to reading the details.
HDEVINFO SetupDiGetClassDevsA(const GUID* interfaceClass, LPCSTR enumerator, HWND parent, DWORD flags) {
    return CurrentMachine().SetupDiGetClassDevsA(interfaceClass, enumerator, parent, flags);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* interfaceClass,
                                 DWORD index, SP_DEVICE_INTERFACE_DATA* interfaceData) {
    return CurrentMachine().SetupDiEnumDeviceInterfaces(set, device, interfaceClass, index, interfaceData);
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                      PDWORD requiredSize, SP_DEVINFO_DATA* device) {
    return CurrentMachine().SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, size, requiredSize,
                                                             device);
}

} // namespace Platform
