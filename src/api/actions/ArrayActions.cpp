#include "ArrayActions.h"

#include "ActionRefusal.h"
#include "api/ControllerOfObject.h"
#include "api/KraArrayQueries.h"

#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraWriteCachePolicy.h"
#include "model/DeviceLocatorPhysicalDrive.h"
#include "platform/ByteOrder.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/StorageTypes.h"
#include "platform/ThreadState.h"

#include <array>
#include <cstddef>

namespace {

using Error = CConsolidatedError;

// The driver encodes "write-hole closure off" as 0 or 5.
constexpr DWORD RWH_MODE_OFF = 0, RWH_MODE_OFF_TOO = 5;
// The state of a normal array in _KRA_ArrayInfo.
constexpr std::uint32_t ARRAY_STATE_NORMAL = 1;

// A drive's cache record (DISK_CACHE_INFORMATION) as the drive returned it. It
// stays bytes: a retention priority word may hold any value, and one outside
// the enumeration's values must not be read through it.
using CacheRecord = std::array<BYTE, sizeof(DISK_CACHE_INFORMATION)>;

// Whether the record holds only values the record can have: flags 0 or 1,
// retention priorities 0 to 2. Another record is not written back.
bool isWellFormed(const CacheRecord& record) {
    constexpr std::uint32_t LAST_PRIORITY = KeepReadData;
    for (std::size_t flag : {offsetof(DISK_CACHE_INFORMATION, ParametersSavable),
                             offsetof(DISK_CACHE_INFORMATION, ReadCacheEnabled),
                             offsetof(DISK_CACHE_INFORMATION, WriteCacheEnabled),
                             offsetof(DISK_CACHE_INFORMATION, PrefetchScalar)}) {
        if (record[flag] > 1) {
            return false;
        }
    }
    for (std::size_t priority : {offsetof(DISK_CACHE_INFORMATION, ReadRetentionPriority),
                                 offsetof(DISK_CACHE_INFORMATION, WriteRetentionPriority)}) {
        if (Platform::ReadLe32(record.data() + priority) > LAST_PRIORITY) {
            return false;
        }
    }
    return true;
}

// Sets the drive's write cache, keeping every other setting of its cache
// record. False when the record cannot be read whole and well formed, or the
// drive refuses.
bool setDriveWriteCache(HANDLE drive, bool enable) {
    CacheRecord record{};
    DWORD returned = 0;
    if (!deviceIoControlPtr(drive, IOCTL_DISK_GET_CACHE_INFORMATION, nullptr, 0, record.data(),
                            static_cast<DWORD>(record.size()), &returned, nullptr) ||
        returned != record.size() || !isWellFormed(record)) {
        return false;
    }
    record[offsetof(DISK_CACHE_INFORMATION, WriteCacheEnabled)] = enable ? 1 : 0;
    Platform::SetLastError(0);
    return deviceIoControlPtr(drive, IOCTL_DISK_SET_CACHE_INFORMATION, record.data(),
                              static_cast<DWORD>(record.size()), nullptr, 0, &returned, nullptr) != FALSE;
}

Error setVolumeWriteCache(const RaidVolume& volume, bool enable) {
    CIoctlRaidDeviceCfg* config = volume.GetDeviceConfig();
    if (config == nullptr) {
        return KraErrors::Make(Error::GENERAL_ERROR_NULL_PARAMETER, "Null array or null deviceLocator");
    }
    DWORD rwhMode = config->GetRwhModeCode();
    if (rwhMode != RWH_MODE_OFF && rwhMode != RWH_MODE_OFF_TOO) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_RWH_MODE,
                               "Cannot change write cache policy when RAID Write Hole closure is turned on.");
    }
    char serial[17] = {};
    config->GetDeviceSerialNumber(serial);
    HANDLE drive = DeviceLocator::FindPhysicalDriveBySerial(serial);
    if (drive == INVALID_HANDLE_VALUE) {
        return KraErrors::Make(Error::ZUL_ERROR_RESTART_REQUIRED,
                               "Cannot find correct handle. Restart is required");
    }
    bool set = setDriveWriteCache(drive, enable);
    closeHandlePtr(drive);
    if (!set) {
        return KraErrors::Make(Error::DRIVER_ERROR_FAULT, "Cannot set disk cache");
    }
    return Error();
}

} // namespace

CConsolidatedError internalKraArraySetWriteCacheState(Session* session, DWORD arrayHandle, DWORD enable) {
    Controller* controller = nullptr;
    Error error;
    if (arrayHandle != 0) {
        error = getControllerOfArray(session, arrayHandle, &controller);
    }
    if (arrayHandle == 0 || controller == nullptr) {
        error.SetError(Error::GENERAL_ERROR_NULL_PARAMETER, "Failed to get controller",
                       "myController is NULL!");
        return error;
    }
    _KRA_ArrayInfo info;
    error = internalKraArrayInfo(session, arrayHandle, &info);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Error getting array info for the handle passed in!");
        return error;
    }
    if (info.state != ARRAY_STATE_NORMAL) {
        return ActionRefusal::Refuse(ActionRefusal::INVALID_STATE);
    }
    std::uint32_t wanted = enable != 0 ? KraWriteCachePolicyOn : KraWriteCachePolicyOff;
    if (info.writeCachePolicy == wanted) {
        return Error();
    }
    RaidArray* array = session->GetArrayByHandle(arrayHandle);
    if (array == nullptr || controller->GetEntry() == nullptr) {
        return KraErrors::Make(Error::GENERAL_ERROR_NULL_PARAMETER, "Null array or null deviceLocator");
    }
    for (const std::unique_ptr<RaidVolume>& volume : controller->GetVolumes()) {
        if (volume->GetArray() != array) {
            continue;
        }
        error = setVolumeWriteCache(*volume, enable != 0);
        if (Error::IsError(error)) {
            return error;
        }
    }
    return Error();
}

_KRA_Error KraArraySetWriteCacheState(DWORD arrayHandle, DWORD enable) {
    return RunKraFrame(0, [&](Session* session) {
        return internalKraArraySetWriteCacheState(session, arrayHandle, enable);
    });
}
