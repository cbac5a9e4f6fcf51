// The disks of the NVMe and spanning controllers: one per RAID disk record the
// configuration reports, with the drive's link capabilities. Their second
// address is the SCSI address of their RAID disk record.
#pragma once

#include "Disk.h"

#include "ioctl/CIoctlNvmeLinkCapabilities.h"

#include <memory>

class LinkedRaidDisk : public Disk {
public:
    ~LinkedRaidDisk() override;

    // Null when it could not be read.
    GetNVMeLinkCapabilities* GetLinkCapabilities() const { return linkCapabilities.get(); }

protected:
    // Reads RAID disk record d and the link capabilities of disk d and registers
    // the disk under its serial number; a failure leaves the disk without handle.
    // The texts name the caller's population.
    CConsolidatedError populateLinked(DeviceLocatorEntry* entry, DWORD diskNumber, Controller* controller,
                                      const char* recordFailure, const char* linkFailure);

    std::unique_ptr<GetNVMeLinkCapabilities> linkCapabilities;
};

class NvmeDisk : public LinkedRaidDisk {
public:
    // Address: the low byte of d in bits 16-23.
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD diskNumber, Controller* controller);
};

class HoxDisk : public LinkedRaidDisk {
public:
    HoxDisk() { address2 = 0xFFFFFFFF; }
    // Address: d in bits 8 and up.
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD diskNumber, Controller* controller);
};
