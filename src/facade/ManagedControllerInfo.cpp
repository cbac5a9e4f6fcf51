#include "ManagedControllerInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraControllerInfo.h"

namespace AxoData {

// Defaulted here rather than in the header, so the constructor is compiled once in this library.
// It applies the header's initial values and leaves the three kinds of nested record as null
// pointers.
managed_ControllerInfo::managed_ControllerInfo() = default;

// The copy is written out by hand, so a field added to the facade record keeps its initial value
// until a line for it is added here.
std::shared_ptr<managed_ControllerInfo> ToManaged(const _KRA_ControllerInfo& native) {
    auto managed = std::make_shared<managed_ControllerInfo>();
    managed->controllerHandle = native.controllerHandle;
    // The argument's type picks the overload. That overload allocates its result, so the pointer
    // is not null after conversion, even when the native address is all zeros.
    managed->controllerAddress = ToManaged(native.controllerAddress);
    managed->controllerName = ManagedText(native.controllerName);
    managed->controllerType = ManagedEnumeration<managed_ControllerType>(native.controllerType);
    managed->raidInfoHandle = native.raidInfoHandle;
    // The driver version is carried twice, as text here and as four numbers in driverVersionInfo
    // below. Both come from separate native fields, and nothing here checks that they agree.
    managed->driverVer = ManagedText(native.driverVer);
    managed->prebootManagerVer = ManagedText(native.prebootManagerVer);
    managed->hardwareVer = ToManaged(native.hardwareVer);
    managed->prebootManagerLoaded = ManagedBoolean(native.prebootManagerLoaded);
    managed->twoTbVolumePrebootSupport = ManagedBoolean(native.twoTbVolumePrebootSupport);
    managed->twoTbDiskPrebootSupport = ManagedBoolean(native.twoTbDiskPrebootSupport);
    managed->disableESataSpanning = ManagedBoolean(native.disableESataSpanning);
    managed->xorSupported = ManagedBoolean(native.xorSupported);
    managed->nvsramSupported = ManagedBoolean(native.nvsramSupported);
    managed->phyLocateSupport = ManagedBoolean(native.phyLocateSupport);
    managed->phyRemoveDiskSupport = ManagedBoolean(native.phyRemoveDiskSupport);
    managed->diskUnlockSupport = ManagedBoolean(native.diskUnlockSupport);
    managed->assignStoragePoolSupport = ManagedBoolean(native.assignStoragePoolSupport);
    managed->markAsNormalSupport = ManagedBoolean(native.markAsNormalSupport);
    managed->volumeDeleteSupport = ManagedBoolean(native.volumeDeleteSupport);
    managed->arrayCreateSupport = ManagedBoolean(native.arrayCreateSupport);
    managed->raidLevelModifySupport = ManagedBoolean(native.raidLevelModifySupport);
    managed->volumeRenameSupport = ManagedBoolean(native.volumeRenameSupport);
    managed->addDisksToArraySupport = ManagedBoolean(native.addDisksToArraySupport);
    managed->volumeSetCachePolicySupport = ManagedBoolean(native.volumeSetCachePolicySupport);
    managed->volumeCancelVerifySupport = ManagedBoolean(native.volumeCancelVerifySupport);
    managed->markAsSpareSupport = ManagedBoolean(native.markAsSpareSupport);
    managed->readPatrolSupport = ManagedBoolean(native.readPatrolSupport);
    managed->readPatrolEnabled = ManagedBoolean(native.readPatrolEnabled);
    managed->rohiSupport = ManagedBoolean(native.rohiSupport);
    managed->rohiEnabled = ManagedBoolean(native.rohiEnabled);
    managed->driverVersionInfo = ToManaged(native.driverVersionInfo);
    managed->preBootMgrVersionInfo = ToManaged(native.preBootMgrVersionInfo);
    managed->totalNumberOfPorts = native.totalNumberOfPorts;
    managed->totalSupportedDisks = native.totalSupportedDisks;
    // These flags resemble diskUnlockSupport, phyLocateSupport and phyRemoveDiskSupport above, but
    // each is read from its own native field. Neither group is derived from the other, so the two
    // can differ.
    managed->supportsUnlock = ManagedBoolean(native.supportsUnlock);
    managed->supportsLocateLed = ManagedBoolean(native.supportsLocateLed);
    managed->supportsRemoveDisk = ManagedBoolean(native.supportsRemoveDisk);
    managed->enableCoercion = ManagedBoolean(native.enableCoercion);
    managed->supportsZpodd = ManagedBoolean(native.supportsZpodd);
    managed->supportsTwoTbDisks = ManagedBoolean(native.supportsTwoTbDisks);
    managed->supportsRaid = ManagedBoolean(native.supportsRaid);
    managed->prebootType = ManagedEnumeration<managed_PrebootType>(native.prebootType);
    return managed;
}

} // namespace AxoData
