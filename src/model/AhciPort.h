// A port of an AHCI controller with its capabilities, device map and link
// speed requests. A port whose device map or speed cannot be read because the
// send failed (a Win32 error) stays, without them.
#pragma once

#include "Port.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpPortDeviceMap.h"
#include "locator/DeviceLocatorTable.h"

#include <memory>

class AhciPort : public Port {
public:
    AhciPort() = default;
    ~AhciPort() override;

    CConsolidatedError Populate(DeviceLocatorEntry* entry, UCHAR portNumber);

    // A device is attached: the device map says so (false without a device map).
    bool HasDevice() const;
    UCHAR GetPortNumber() const { return static_cast<UCHAR>((address >> 16) & 0xFF); }
    UCHAR GetTarget() const { return static_cast<UCHAR>((address >> 8) & 0xFF); }

    CIoctlMpGetPortCapabilities* GetPortCapabilities() const { return portCapabilities.get(); }
    // Null when they could not be read.
    CIoctlMpGetPortDeviceMap* GetPortDeviceMap() const { return portDeviceMap.get(); }
    CIoctlMpSpeed* GetPortSpeed() const { return portSpeed.get(); }

private:
    std::unique_ptr<CIoctlMpGetPortCapabilities> portCapabilities;
    std::unique_ptr<CIoctlMpGetPortDeviceMap> portDeviceMap;
    std::unique_ptr<CIoctlMpSpeed> portSpeed;
};
