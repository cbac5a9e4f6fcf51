/*
 * Each port gets an address by shifting its number and a handle registered under a name built from
 * that number; the kinds differ only in shift and prefix.
 */
#include "Port.h"

#include "HandleManager.h"

#include <cstdio>

void Port::place(DWORD portAddress, const char* prefix, unsigned portNumber, int entryNumber) {
    address = portAddress;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%4.4d_%d", prefix, static_cast<int>(portNumber), entryNumber);
    handle = HandleManager::Instance()->GetHandle(HANDLE_KIND_PORT, name);
    // Derived handles belong to the handle just replaced.
    derivedHandles.Forget();
}

CConsolidatedError NvmePort::Populate(int entryNumber, UCHAR portNumber) {
    // Port 3 of entry 1 gives 0x30000 and NVMePort_0003_1.
    place(static_cast<DWORD>(portNumber) << 16, "NVMePort", portNumber, entryNumber);
    return CConsolidatedError();
}

CConsolidatedError HoxPort::Populate(int entryNumber, UCHAR portNumber) {
    place(static_cast<DWORD>(portNumber) << 8, "HOXPort", portNumber, entryNumber);
    return CConsolidatedError();
}
