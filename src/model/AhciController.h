// A SATA RAID controller in AHCI mode: its AHCI information, RAID driver and
// option-ROM versions, controller dictionary and PCI identity, one port per
// implemented port of the first 16, one disk per port with a device; then the
// base population merges the RAID disks into them.
#pragma once

#include "Controller.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpReadPciRegisters.h"

#include <memory>

class AhciController : public Controller {
public:
    // Ports beyond these are not looked at.
    static constexpr unsigned MAX_PORTS = 16;

    AhciController() = default;
    ~AhciController() override;

    using Controller::Populate;
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD index) override;
    // The configuration record's counts of arrays, volumes and RAID disks must
    // match the model, and every array must have its members and a volume.
    CConsolidatedError CheckConfiguration() override;
    ControllerKind GetKind() const override { return ControllerKind::Ahci; }

    CIoctlMpGetAhciInfo* GetAhciInfo() const { return ahciInfo.get(); }
    CIoctlMpReadPci_GetVendorId* GetPciVendorId() const { return pciVendorId.get(); }
    CIoctlMpReadPci_GetDeviceId* GetPciDeviceId() const { return pciDeviceId.get(); }
    CIoctlMpReadPci_GetHardwareRevId* GetPciHardwareRevId() const { return pciHardwareRevId.get(); }
    CIoctlMpReadPci_GetSubClassCode* GetPciSubClassCode() const { return pciSubClassCode.get(); }
    CIoctlMpReadPci_GetSubSystemId* GetPciSubSystemId() const { return pciSubSystemId.get(); }
    CIoctlMpReadPci_GetSubVendorId* GetPciSubVendorId() const { return pciSubVendorId.get(); }

private:
    CConsolidatedError readDictionary(DeviceLocatorEntry* deviceEntry);
    CConsolidatedError readPciIdentity(DeviceLocatorEntry* deviceEntry);
    CConsolidatedError createPorts(DeviceLocatorEntry* deviceEntry);
    void createPortDisks(DeviceLocatorEntry* deviceEntry);

    std::unique_ptr<CIoctlMpGetAhciInfo> ahciInfo;
    std::unique_ptr<CIoctlMpReadPci_GetVendorId> pciVendorId;
    std::unique_ptr<CIoctlMpReadPci_GetDeviceId> pciDeviceId;
    std::unique_ptr<CIoctlMpReadPci_GetHardwareRevId> pciHardwareRevId;
    std::unique_ptr<CIoctlMpReadPci_GetSubClassCode> pciSubClassCode;
    std::unique_ptr<CIoctlMpReadPci_GetSubSystemId> pciSubSystemId;
    std::unique_ptr<CIoctlMpReadPci_GetSubVendorId> pciSubVendorId;
};
