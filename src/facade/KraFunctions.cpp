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

#include "api/actions/ActionStubs.h"
#include "api/actions/ArrayActions.h"
#include "api/actions/ControllerActions.h"
#include "api/actions/DiskActions.h"
#include "api/actions/PhyActions.h"
#include "api/actions/RescanAction.h"
#include "api/actions/VolumeActions.h"
#include "api/actions/VolumeCreateActions.h"
#include "api/actions/VolumeModifyActions.h"

namespace AxoData {

namespace {

// The C API's actions, family by family.
void bindActions(KraFunctions& kra) {
    kra.diskClearMetadata = KraDiskClearMetadata;
    kra.diskMarkAsSpare = KraDiskMarkAsSpare;
    kra.diskMarkAsJournaling = KraDiskMarkAsJournaling;
    kra.diskUnmarkAsJournaling = KraDiskUnmarkAsJournaling;
    kra.diskUnmarkAsSpare = KraDiskUnmarkAsSpare;
    kra.diskMarkAsNormal = KraDiskMarkAsNormal;
    kra.diskUnlock = KraDiskUnlock;
    kra.diskAssignStoragePool = KraDiskAssignStoragePool;
    kra.diskResetSmartEvent = KraDiskResetSmartEvent;
    kra.volumeCreateFromDisks = KraVolumeCreateFromDisks;
    kra.volumeCreate = KraVolumeCreate;
    kra.raidLevelModify = KraRaidLevelModify;
    kra.addDisksToArray = KraAddDisksToArray;
    kra.expandVolume = KraExpandVolume;
    kra.canExpandVolume = KraCanExpandVolume;
    kra.volumeMarkAsNormal = KraVolumeMarkAsNormal;
    kra.volumeRebuild = KraVolumeRebuild;
    kra.volumeDelete = KraVolumeDelete;
    kra.volumeRename = KraVolumeRename;
    kra.volumeSetCachePolicy = KraVolumeSetCachePolicy;
    kra.volumeSetRwhPolicy = KraVolumeSetRwhPolicy;
    kra.volumeInitialize = KraVolumeInitialize;
    kra.volumeVerify = KraVolumeVerify;
    kra.volumeCancelVerify = KraVolumeCancelVerify;
    kra.arraySetWriteCacheState = KraArraySetWriteCacheState;
    kra.phyLocate = KraPhyLocate;
    kra.phyRemove = KraPhyRemove;
    kra.readPatrolSetState = KraReadPatrolSetState;
    kra.rohiSetState = KraROHISetState;
    kra.refreshPartitionInfo = KraRefreshPartitionInfo;
    kra.rescan = KraRescan;
    // The facade passes the stubs zeros: a zeroed cache-size record, no
    // direction, no storage area.
    kra.setVolCacheSize = [](DWORD) { return KraSetVolCacheSize(_ZUL_VolCacheSize{}); };
    kra.passthroughCommand = [](DWORD handle, void* command, void* data, DWORD length, DWORD direction) {
        return KraPassthroughCommand(handle, command, data, length,
                                     static_cast<_ZUL_DataDirection>(direction));
    };
    kra.readStorageArea = [](DWORD handle, DWORD area, void* buffer, DWORD length) {
        return KraReadStorageArea(handle, static_cast<_ZUL_StorageArea>(area), buffer, length);
    };
    kra.writeStorageArea = [](DWORD handle, DWORD area, void* buffer, DWORD length) {
        return KraWriteStorageArea(handle, static_cast<_ZUL_StorageArea>(area), buffer, length);
    };
}

KraFunctions libraryFunctions() {
    KraFunctions functions;
    functions.initialize = KraInitialize;
    functions.finalize = KraFinalize;
    functions.sessionOpen = KraSessionOpen;
    functions.sessionClose = KraSessionClose;
    functions.getSystemInfo = KraGetSystemInfo;
    functions.getStorageFilterInfo = KraGetStorageFilterInfo;
    functions.getControllerHandles = KraGetControllerHandles;
    functions.getControllerInfo = KraGetControllerInfo;
    functions.getArrayHandles = KraGetArrayHandles;
    functions.getArrayInfo = KraGetArrayInfo;
    functions.getEndDeviceHandles = KraGetEndDeviceHandles;
    functions.getEndDeviceInfo = KraGetEndDeviceInfo;
    functions.getPortHandles = KraGetPortHandles;
    functions.getPortInfo = KraGetPortInfo;
    functions.getPhyHandles = KraGetPhyHandles;
    functions.getPhyInfo = KraGetPhyInfo;
    functions.getRaidInfoHandles = KraGetRaidInfoHandles;
    functions.getRaidInfo = KraGetRaidInfo;
    functions.getRaidLevelInfo = KraGetRaidLevelInfo;
    functions.getVolumeHandles = KraGetVolumeHandles;
    functions.getVolumeInfo = KraGetVolumeInfo;
    bindActions(functions);
    return functions;
}

} // namespace

const KraFunctions& LibraryKraFunctions() {
    static const KraFunctions functions = libraryFunctions();
    return functions;
}

} // namespace AxoData
