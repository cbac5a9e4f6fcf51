// The facade's record of one controller.
#pragma once

#include "ManagedEnumerations.h"
#include "ManagedNestedRecords.h"

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace AxoData {

// The class is exported with public data members, so code using it compiles in their offsets.
// Adding, removing or reordering a field means rebuilding that code as well.
class AXO_EXPORT managed_ControllerInfo {
public:
    managed_ControllerInfo();

    std::uint32_t controllerHandle = 0;
    // Null in a record built by the constructor alone; the converter sets it. The same holds for
    // hardwareVer and the two version records below.
    std::shared_ptr<managed_Address> controllerAddress;
    std::u16string controllerName;
    managed_ControllerType controllerType = managed_ControllerType{};
    std::uint32_t raidInfoHandle = 0;
    std::u16string driverVer;
    std::u16string prebootManagerVer;
    std::shared_ptr<managed_HardwareVersion> hardwareVer;
    bool prebootManagerLoaded = false;
    bool twoTbVolumePrebootSupport = false;
    bool twoTbDiskPrebootSupport = false;
    bool disableESataSpanning = false;
    bool xorSupported = false;
    bool nvsramSupported = false;
    bool phyLocateSupport = false;
    bool phyRemoveDiskSupport = false;
    bool diskUnlockSupport = false;
    bool assignStoragePoolSupport = false;
    bool markAsNormalSupport = false;
    bool volumeDeleteSupport = false;
    bool arrayCreateSupport = false;
    bool raidLevelModifySupport = false;
    bool volumeRenameSupport = false;
    bool addDisksToArraySupport = false;
    bool volumeSetCachePolicySupport = false;
    bool volumeCancelVerifySupport = false;
    bool markAsSpareSupport = false;
    bool readPatrolSupport = false;
    bool readPatrolEnabled = false;
    bool rohiSupport = false;
    bool rohiEnabled = false;
    // Holds the version as separate numbers, which can be compared part by part, unlike the text
    // in driverVer.
    std::shared_ptr<managed_VersionInfo> driverVersionInfo;
    std::shared_ptr<managed_VersionInfo> preBootMgrVersionInfo;
    std::uint32_t totalNumberOfPorts = 0;
    std::uint32_t totalSupportedDisks = 0;
    bool supportsUnlock = false;
    bool supportsLocateLed = false;
    bool supportsRemoveDisk = false;
    bool enableCoercion = false;
    bool supportsZpodd = false;
    bool supportsTwoTbDisks = false;
    bool supportsRaid = false;
    // Starts as 0, PrebootTypeUnknown, as controllerType starts as ControllerTypeUnknown.
    managed_PrebootType prebootType = managed_PrebootType{};
};

} // namespace AxoData
