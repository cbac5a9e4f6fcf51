#include "ManagedEndDeviceInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraEndDeviceInfo.h"

namespace AxoData {

// Applies the header's initial values; both address pointers stay null until the converter sets
// them.
managed_EndDeviceInfo::managed_EndDeviceInfo() = default;

// The native record's kraDiskState and kraDiskUsage serve the C API's actions
// and are not carried.
std::shared_ptr<managed_EndDeviceInfo> ToManaged(const _KRA_EndDeviceInfo& native) {
    auto managed = std::make_shared<managed_EndDeviceInfo>();
    managed->endDeviceHandle = native.endDeviceHandle;
    managed->controllerHandle = native.controllerHandle;
    managed->endDeviceState = ManagedEnumeration<managed_EndDeviceStateInfo>(native.state);
    managed->endDeviceAddress = ToManaged(native.endDeviceAddress);
    managed->deviceType = ManagedEnumeration<managed_EndDeviceType>(native.deviceType);
    managed->raidInfoHandle = native.raidInfoHandle;
    managed->arrayHandle = native.arrayHandle;
    managed->slotAddress = ToManaged(native.slotAddress);
    managed->storagePool = native.storagePool;
    managed->serialNo = ManagedText(native.serialNo);
    managed->model = ManagedText(native.model);
    managed->firmware = ManagedText(native.firmware);
    managed->diskType = ManagedEnumeration<managed_DiskType>(native.diskType);
    managed->state = ManagedEnumeration<managed_DiskState>(native.state);
    managed->usage = ManagedEnumeration<managed_DiskUsage>(native.usage);
    managed->totalSize = native.totalSize;
    managed->blockSize = native.blockSize;
    managed->blockTotal = native.blockTotal;
    managed->blockFree = native.blockFree;
    managed->writeCachePolicy = ManagedEnumeration<managed_WriteCachePolicy>(native.writeCachePolicy);
    managed->systemDisk = ManagedBoolean(native.systemDisk);
    managed->currentSpeed = native.currentSpeed;
    managed->hasNCQSupport = ManagedBoolean(native.hasNCQSupport);
    managed->ncqDepth = native.ncqDepth;
    managed->hasPartition = ManagedBoolean(native.hasPartition);
    managed->partitionTableType = ManagedEnumeration<managed_PartitionTableType>(native.partitionTableType);
    managed->hasSpaceForMetadata = ManagedBoolean(native.hasSpaceForMetadata);
    managed->logSectorSize = native.logSectorSize;
    managed->physSectorSize = native.physSectorSize;
    managed->isSSD = ManagedBoolean(native.isSSD);
    managed->isx8A = ManagedBoolean(native.isx8A);
    managed->isx8B = ManagedBoolean(native.isx8B);
    managed->isR10A = ManagedBoolean(native.isR10A);
    managed->isR10B = ManagedBoolean(native.isR10B);
    managed->isVekConnected = ManagedBoolean(native.isVekConnected);
    managed->locateLEDSupport = ManagedBoolean(native.locateLEDSupport);
    managed->removeDiskSupport = ManagedBoolean(native.removeDiskSupport);
    managed->isPrebootVisible = ManagedBoolean(native.isPrebootVisible);
    managed->isMasterDisk = ManagedBoolean(native.isMasterDisk);
    managed->diskSecuritySetting =
        ManagedEnumeration<managed_DiskSecuritySetting>(native.diskSecuritySetting);
    managed->ledState = native.ledState;
    managed->PCISlotNumber = static_cast<std::uint32_t>(native.PCISlotNumber);
    managed->SystemIoBusNumber = static_cast<std::uint32_t>(native.SystemIoBusNumber);
    return managed;
}

} // namespace AxoData
