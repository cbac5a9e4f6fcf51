// The C API functions that the data source calls, gathered in one table. The
// data source uses the library's own; tests hand the loader a scripted C API
// to reach outcomes that the hardware cannot produce.
#pragma once

#include "errors/KraError.h"
#include "platform/Win32Types.h"

#include "api/KraRaidInfo.h"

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
};

// The library's C API.
const KraFunctions& LibraryKraFunctions();

} // namespace AxoData
