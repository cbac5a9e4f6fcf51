// A RAID volume of a controller: its volume record, device information and
// device configuration, the array it lies on, its ordinal, handle and owner.
#pragma once

#include "errors/CConsolidatedError.h"
#include "ioctl/CIoctlRaidDeviceCfg.h"
#include "ioctl/CIoctlRaidDeviceInfo.h"
#include "ioctl/CIoctlRaidVolumeGroup.h"
#include "locator/DeviceLocatorTable.h"

#include <memory>
#include <string>

class Controller;
class RaidArray;

class RaidVolume {
public:
    RaidVolume() = default;
    RaidVolume(const RaidVolume&) = delete;
    RaidVolume& operator=(const RaidVolume&) = delete;

    // Reads the three records of the ordinal and registers the volume under
    // "Volume_%s_%4.4d_%4.4d" (name, record word 5, controller handle).
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD volumeOrdinal, Controller* controller);
    CConsolidatedError setArrayPtr(RaidArray* newArray);
    // The name of a volume record: its 16 bytes up to the first zero byte.
    static std::string NameOf(CIoctlRaidVolumeGroup& record);

    CIoctlRaidVolumeGroup* GetVolumeGroup() const { return volumeGroup.get(); }
    CIoctlRaidDeviceCfg* GetDeviceConfig() const { return deviceConfig.get(); }
    CIoctlRaidDeviceInfo* GetDeviceInfo() const { return deviceInfo.get(); }
    RaidArray* GetArray() const { return array; }
    DWORD GetOrdinal() const { return ordinal; }
    DWORD GetHandle() const { return handle; }
    Controller* GetOwner() const { return owner; }
    // The volume's name (at most 16 characters) and its handle's name.
    const std::string& GetVolumeName() const { return volumeName; }
    const std::string& GetName() const { return name; }

private:
    std::unique_ptr<CIoctlRaidVolumeGroup> volumeGroup;
    std::unique_ptr<CIoctlRaidDeviceCfg> deviceConfig;
    std::unique_ptr<CIoctlRaidDeviceInfo> deviceInfo;
    RaidArray* array = nullptr;
    DWORD ordinal = 0;
    DWORD handle = 0;
    Controller* owner = nullptr;
    std::string volumeName;
    std::string name;
};
