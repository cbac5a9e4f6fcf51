#include "Machine.h"

#include "ThreadState.h"

#include <atomic>

namespace Platform {
namespace {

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

Machine& CurrentMachine() {
    Machine* machine = currentMachine.load();
    return machine != nullptr ? *machine : DefaultMachine();
}

Machine* InstallMachine(Machine* machine) {
    Machine* previous = currentMachine.exchange(machine);
    return previous != nullptr ? previous : &DefaultMachine();
}

} // namespace Platform
