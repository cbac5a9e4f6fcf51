// A disk on a port of an AHCI controller, with its identify data and link speed.
#pragma once

#include "Disk.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpIdentify.h"

#include <memory>

class AhciDisk : public Disk {
public:
    AhciDisk() = default;
    ~AhciDisk() override;

    // Reads the identify data and link speed of the disk at the port and target
    // and registers it under its identify serial number, or "ATAPI%d%d" (port,
    // target) when that is empty or blank or the identify data could not be read.
    CConsolidatedError Populate(DeviceLocatorEntry* entry, UCHAR portNumber, UCHAR target,
                                Controller* controller);

    // Null when the request was not made.
    CIoctlMpIdentify* GetIdentify() const { return identify.get(); }
    CIoctlMpSpeed* GetDiskSpeed() const { return diskSpeed.get(); }

private:
    std::unique_ptr<CIoctlMpIdentify> identify;
    std::unique_ptr<CIoctlMpSpeed> diskSpeed;
};
