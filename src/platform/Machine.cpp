#include "Machine.h"

#include "ThreadState.h"

#include <atomic>

namespace Platform {
namespace {

// Null means that no machine is installed. The pointer does not own its target, so an installed
// machine must outlive its use.
std::atomic<Machine*> currentMachine{nullptr};

} // namespace

HANDLE EmptyMachine::CreateFileA(LPCSTR, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL EmptyMachine::DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, OVERLAPPED*) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL EmptyMachine::CloseHandle(HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HANDLE EmptyMachine::CreateFile2(LPCWSTR, DWORD, DWORD, DWORD, CREATEFILE2_EXTENDED_PARAMETERS*) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

namespace {
// The one device information list of an empty machine; it never holds a device.
int emptyDeviceList;
} // namespace

HDEVINFO EmptyMachine::SetupDiCreateDeviceInfoList(const GUID*, HWND) {
    return &emptyDeviceList;
}

HDEVINFO EmptyMachine::SetupDiGetClassDevsExW(const GUID*, LPCWSTR, HWND, DWORD, HDEVINFO existingSet,
                                              LPCWSTR, PVOID) {
    return existingSet != nullptr ? existingSet : &emptyDeviceList;
}

BOOL EmptyMachine::SetupDiEnumDeviceInfo(HDEVINFO, DWORD, SP_DEVINFO_DATA*) {
    // Fails from index 0 on, so an enumeration loop ends at once with its normal end code.
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

BOOL EmptyMachine::SetupDiGetDevicePropertyW(HDEVINFO, SP_DEVINFO_DATA*, const DEVPROPKEY*, DEVPROPTYPE*,
                                             PBYTE, DWORD, PDWORD, DWORD) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

BOOL EmptyMachine::SetupDiDestroyDeviceInfoList(HDEVINFO) {
    return TRUE;
}

Machine& CurrentMachine() {
    // Loaded once, so the null test and the dereference see the same pointer even if another
    // thread installs a machine in between.
    Machine* machine = currentMachine.load();
    return machine != nullptr ? *machine : DefaultMachine();
}

Machine* InstallMachine(Machine* machine) {
    Machine* previous = currentMachine.exchange(machine);
    // The result is never null, so passing it back to InstallMachine brings the earlier machine
    // back.
    return previous != nullptr ? previous : &DefaultMachine();
}

} // namespace Platform
