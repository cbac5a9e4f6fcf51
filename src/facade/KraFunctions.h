// The C API functions that the data source calls, gathered in one table. The
// data source uses the library's own; tests hand the loader and the actions a
// scripted C API to reach outcomes that the hardware cannot produce. An action
// entry that the library does not bind stays empty, and the action that needs
// it fails as not supported.
#pragma once

#include "errors/KraError.h"
#include "platform/Win32Types.h"

#include "api/KraRaidInfo.h"
#include "api/actions/DiskUnlockInfo.h"
#include "api/actions/RaidLevelModifyParams.h"
#include "api/actions/VolumeCreateParams.h"
#include "api/actions/VolumePolicies.h"

#include <cstdint>

#include <functional>

struct _KRA_SystemInfo;
struct _KRA_StorageFilterInfo;
struct _KRA_ControllerInfo;
struct _KRA_ArrayInfo;
struct _KRA_EndDeviceInfo;
struct _KRA_PortInfo;
struct _KRA_PhyInfo;
struct _KRA_VolumeInfo;

namespace AxoData {

// (session id, handle list, in/out count)
using KraHandleListFunction = std::function<_KRA_Error(DWORD, DWORD*, DWORD*)>;
// (session id, handle, record)
template <typename Record> using KraInfoFunction = std::function<_KRA_Error(DWORD, DWORD, Record*)>;

struct KraFunctions {
    std::function<_KRA_Error()> initialize;
    std::function<_KRA_Error()> finalize;
    std::function<_KRA_Error(DWORD*)> sessionOpen;
    std::function<_KRA_Error(DWORD)> sessionClose;
    std::function<_KRA_Error(_KRA_SystemInfo*)> getSystemInfo;
    std::function<_KRA_Error(_KRA_StorageFilterInfo*)> getStorageFilterInfo;
    KraHandleListFunction getControllerHandles;
    KraInfoFunction<_KRA_ControllerInfo> getControllerInfo;
    KraHandleListFunction getArrayHandles;
    KraInfoFunction<_KRA_ArrayInfo> getArrayInfo;
    KraHandleListFunction getEndDeviceHandles;
    KraInfoFunction<_KRA_EndDeviceInfo> getEndDeviceInfo;
    KraHandleListFunction getPortHandles;
    KraInfoFunction<_KRA_PortInfo> getPortInfo;
    KraHandleListFunction getPhyHandles;
    KraInfoFunction<_KRA_PhyInfo> getPhyInfo;
    KraHandleListFunction getRaidInfoHandles;
    KraInfoFunction<_KRA_RaidInfo> getRaidInfo;
    // (session id, RAID-info handle, level, record)
    std::function<_KRA_Error(DWORD, DWORD, _KRA_RaidLevel, _KRA_RaidLevelInfo*)> getRaidLevelInfo;
    KraHandleListFunction getVolumeHandles;
    KraInfoFunction<_KRA_VolumeInfo> getVolumeInfo;

    // The actions, in the order of the facade's action names. Handles are DWORD.
    std::function<_KRA_Error(DWORD)> diskClearMetadata;
    std::function<_KRA_Error(DWORD, DWORD)> diskMarkAsSpare;      // (disk, array)
    std::function<_KRA_Error(DWORD, DWORD)> diskMarkAsJournaling; // (disk, array)
    std::function<_KRA_Error(DWORD)> diskUnmarkAsJournaling;
    std::function<_KRA_Error(DWORD)> diskUnmarkAsSpare;
    std::function<_KRA_Error(DWORD)> diskMarkAsNormal;
    std::function<_KRA_Error(DWORD, _ZUL_DiskUnlockInfo*)> diskUnlock;
    std::function<_KRA_Error(DWORD, std::uint8_t)> diskAssignStoragePool;
    std::function<_KRA_Error(DWORD)> diskResetSmartEvent;
    std::function<_KRA_Error(DWORD)> volumeMarkAsNormal;
    std::function<_KRA_Error(DWORD, DWORD)> volumeRebuild; // (volume, disk)
    std::function<_KRA_Error(DWORD)> volumeDelete;
    // (parameters, out handle of the new volume)
    std::function<_KRA_Error(_ZUL_CreateFromDisksParams, DWORD*)> volumeCreateFromDisks;
    std::function<_KRA_Error(_ZUL_CreateFromArrayParams)> volumeCreate;
    std::function<_KRA_Error(DWORD, _ZUL_RaidLevelModifyParams*)> raidLevelModify;
    std::function<_KRA_Error(DWORD, const char*)> volumeRename; // (volume, zero-terminated ANSI name)
    // (array, disk handles, disk count, strip size)
    std::function<_KRA_Error(DWORD, DWORD*, DWORD, _ZUL_StripSize)> addDisksToArray;
    std::function<_KRA_Error(DWORD, std::uint64_t)> expandVolume;    // (volume, size in bytes)
    std::function<_KRA_Error(DWORD, std::uint64_t)> canExpandVolume; // (volume, size in bytes)
    std::function<_KRA_Error(DWORD, _ZUL_VolumeCachePolicy)> volumeSetCachePolicy;
    std::function<_KRA_Error(DWORD, DWORD, _ZUL_RwhPolicy)>
        volumeSetRwhPolicy; // (volume, journaling drive, policy)
    std::function<_KRA_Error(DWORD)> volumeInitialize;
    std::function<_KRA_Error(DWORD, std::uint32_t)> volumeVerify; // (volume, repair: 1 repairs)
    std::function<_KRA_Error(DWORD)> volumeCancelVerify;
    std::function<_KRA_Error(DWORD, DWORD)> arraySetWriteCacheState; // (array, enable)
    std::function<_KRA_Error(DWORD, DWORD)> phyLocate;               // (phy, mode)
    std::function<_KRA_Error(DWORD, DWORD)> phyRemove;               // (phy, mode)
    // setVolCacheSize, passthroughCommand, readStorageArea and writeStorageArea
    // are stubs that answer not supported.
    std::function<_KRA_Error(DWORD)> setVolCacheSize; // (cache size)
    std::function<_KRA_Error()> rescan;
    // (handle, two buffers, length, data direction)
    std::function<_KRA_Error(DWORD, void*, void*, DWORD, DWORD)> passthroughCommand;
    // (handle, storage area, buffer, length)
    std::function<_KRA_Error(DWORD, DWORD, void*, DWORD)> readStorageArea;
    std::function<_KRA_Error(DWORD, DWORD, void*, DWORD)> writeStorageArea;
    std::function<_KRA_Error(DWORD, DWORD)> readPatrolSetState; // (controller, state)
    std::function<_KRA_Error(DWORD, DWORD)> rohiSetState;       // (controller, state)
    std::function<_KRA_Error()> refreshPartitionInfo;
};

// The library's C API.
const KraFunctions& LibraryKraFunctions();

} // namespace AxoData
