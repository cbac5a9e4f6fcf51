// The ports of a controller as the model keeps them: an address that places
// the port (its number in bits 16-23 for AHCI and NVMe ports, 8-15 for spanning
// ports) and its handle. AhciPort (AhciPort.h) adds its driver requests.
#pragma once

#include "HandleMemo.h"

#include "errors/CConsolidatedError.h"

class Port {
public:
    Port() = default;
    virtual ~Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    DWORD GetAddress() const { return address; }
    DWORD GetHandle() const { return handle; }
    // Handles of the names that views of the model derive from this port's
    // handle, one slot per name form (the views number their slots).
    const HandleMemo<4>& GetDerivedHandles() const { return derivedHandles; }

protected:
    // Sets the address and registers the handle under the name "<prefix>_%4.4d_%d"
    // (port number, device-entry number).
    void place(DWORD portAddress, const char* prefix, unsigned portNumber, int entryNumber);

    DWORD address = 0;
    DWORD handle = 0;
    HandleMemo<4> derivedHandles;
};

// A port of an NVMe controller: one per RAID disk the configuration reports.
class NvmePort : public Port {
public:
    // Always succeeds: address portNumber << 16, name "NVMePort_%4.4d_%d".
    CConsolidatedError Populate(int entryNumber, UCHAR portNumber);
};

// A port of a spanning controller.
class HoxPort : public Port {
public:
    // Always succeeds: address portNumber << 8, name "HOXPort_%4.4d_%d".
    CConsolidatedError Populate(int entryNumber, UCHAR portNumber);
};
