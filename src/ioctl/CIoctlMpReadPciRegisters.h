// The PCI configuration registers the model reads, one request class each,
// fixed to the register's offset in the configuration space.
#pragma once

#include "CIoctlMpPci.h"

#include "platform/ByteOrder.h"

template <USHORT RegisterOffset> class CIoctlMpReadPciRegister : public CIoctlMpReadPci {
public:
    static constexpr USHORT OFFSET = RegisterOffset;

    explicit CIoctlMpReadPciRegister(HANDLE device) : CIoctlMpReadPci(device, RegisterOffset) {}
    ~CIoctlMpReadPciRegister() override = default;

    // The register's 16-bit value; throws as the reply getter does.
    USHORT GetValue() { return Platform::ReadLe16(GetPCIRegister() + MpPci::OFFSET_DATA); }
};

class CIoctlMpReadPci_GetVendorId : public CIoctlMpReadPciRegister<0> {
public:
    using CIoctlMpReadPciRegister::CIoctlMpReadPciRegister;
};

class CIoctlMpReadPci_GetDeviceId : public CIoctlMpReadPciRegister<2> {
public:
    using CIoctlMpReadPciRegister::CIoctlMpReadPciRegister;
};

class CIoctlMpReadPci_GetHardwareRevId : public CIoctlMpReadPciRegister<8> {
public:
    using CIoctlMpReadPciRegister::CIoctlMpReadPciRegister;
};

class CIoctlMpReadPci_GetSubClassCode : public CIoctlMpReadPciRegister<10> {
public:
    using CIoctlMpReadPciRegister::CIoctlMpReadPciRegister;
};

class CIoctlMpReadPci_GetSubVendorId : public CIoctlMpReadPciRegister<44> {
public:
    using CIoctlMpReadPciRegister::CIoctlMpReadPciRegister;
};

class CIoctlMpReadPci_GetSubSystemId : public CIoctlMpReadPciRegister<46> {
public:
    using CIoctlMpReadPciRegister::CIoctlMpReadPciRegister;
};
