#include "KraFunctions.h"

#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraSystemQueries.h"
#include "api/KraVolumeQueries.h"

namespace AxoData {

const KraFunctions& LibraryKraFunctions() {
    static const KraFunctions functions{
        .initialize = KraInitialize,
        .finalize = KraFinalize,
        .sessionOpen = KraSessionOpen,
        .sessionClose = KraSessionClose,
        .getSystemInfo = KraGetSystemInfo,
        .getStorageFilterInfo = KraGetStorageFilterInfo,
        .getControllerHandles = KraGetControllerHandles,
        .getControllerInfo = KraGetControllerInfo,
        .getArrayHandles = KraGetArrayHandles,
        .getArrayInfo = KraGetArrayInfo,
        .getEndDeviceHandles = KraGetEndDeviceHandles,
        .getEndDeviceInfo = KraGetEndDeviceInfo,
        .getPortHandles = KraGetPortHandles,
        .getPortInfo = KraGetPortInfo,
        .getPhyHandles = KraGetPhyHandles,
        .getPhyInfo = KraGetPhyInfo,
        .getRaidInfoHandles = KraGetRaidInfoHandles,
        .getRaidInfo = KraGetRaidInfo,
        .getRaidLevelInfo = KraGetRaidLevelInfo,
        .getVolumeHandles = KraGetVolumeHandles,
        .getVolumeInfo = KraGetVolumeInfo,
        // An empty entry is an action this library does not provide yet: it fails
        // as not supported.
        .diskClearMetadata = {},
        .diskMarkAsSpare = {},
        .diskMarkAsJournaling = {},
        .diskUnmarkAsJournaling = {},
        .diskUnmarkAsSpare = {},
        .diskMarkAsNormal = {},
        .diskUnlock = {},
        .diskAssignStoragePool = {},
        .diskResetSmartEvent = {},
        .volumeMarkAsNormal = {},
        .volumeRebuild = {},
        .volumeDelete = {},
        .volumeCreateFromDisks = {},
        .volumeCreate = {},
        .raidLevelModify = {},
        .volumeRename = {},
        .addDisksToArray = {},
        .expandVolume = {},
        .canExpandVolume = {},
        .volumeSetCachePolicy = {},
        .volumeSetRwhPolicy = {},
        .volumeInitialize = {},
        .volumeVerify = {},
        .volumeCancelVerify = {},
        .arraySetWriteCacheState = {},
        .phyLocate = {},
        .phyRemove = {},
        .setVolCacheSize = {},
        .rescan = {},
        .passthroughCommand = {},
        .readStorageArea = {},
        .writeStorageArea = {},
        .readPatrolSetState = {},
        .rohiSetState = {},
        .refreshPartitionInfo = {},
    };
    return functions;
}

} // namespace AxoData
