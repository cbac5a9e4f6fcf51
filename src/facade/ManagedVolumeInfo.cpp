#include "ManagedVolumeInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraVolumeInfo.h"

namespace AxoData {

managed_VolumeInfo::managed_VolumeInfo() = default;

std::shared_ptr<managed_VolumeInfo> ToManaged(const _KRA_VolumeInfo& native) {
    auto managed = std::make_shared<managed_VolumeInfo>();
    managed->volumeHandle = native.volumeHandle;
    managed->controllerHandle = native.controllerHandle;
    managed->arrayHandle = native.arrayHandle;
    managed->arrayOrdinal = native.arrayOrdinal;
    managed->volumeName = ManagedText(native.volumeName);
    // State and RAID level each come twice, as a kra and a zul value. Both halves of a pair have
    // the same managed type, so the compiler would not notice if they were swapped.
    managed->kraVolumeState = ManagedEnumeration<managed_VolumeState>(native.kraVolumeState);
    managed->kraRaidLevel = ManagedEnumeration<managed_RaidLevel>(native.kraRaidLevel);
    managed->zulState = ManagedEnumeration<managed_VolumeState>(native.zulState);
    managed->zulRaidLevel = ManagedEnumeration<managed_RaidLevel>(native.zulRaidLevel);
    managed->totalSize = native.totalSize;
    managed->stripSize = ManagedEnumeration<managed_StripSize>(native.stripSize);
    managed->zulRwhMode = ManagedEnumeration<managed_RaidWriteHole>(native.zulRwhMode);
    managed->numDisks = native.numDisks;
    // Copied whether or not the migrating flag is set.
    managed->migrProgress = native.migrProgress;
    managed->cachePolicy = ManagedEnumeration<managed_VolumeCachePolicy>(native.cachePolicy);
    managed->systemVolume = ManagedBoolean(native.systemVolume);
    managed->bootableVolume = ManagedBoolean(native.bootableVolume);
    managed->migrating = ManagedBoolean(native.migrating);
    managed->initialized = ManagedBoolean(native.initialized);
    managed->verifyErrors = native.verifyErrors;
    managed->verifyBadBlocks = native.verifyBadBlocks;
    managed->logicalSectorSize = native.logicalSectorSize;
    managed->physicalSectorSize = native.physicalSectorSize;
    managed->meboSyncSetting = ManagedEnumeration<managed_MeboSyncSetting>(native.meboSyncSetting);
    managed->isNvCache = ManagedBoolean(native.isNvCache);
    managed->isAccelerated = ManagedBoolean(native.isAccelerated);
    managed->isExtraSpaceVol = ManagedBoolean(native.isExtraSpaceVol);
    // Copied whatever zulRwhMode holds.
    managed->journalingDriveHandle = native.journalingDriveHandle;
    return managed;
}

} // namespace AxoData
