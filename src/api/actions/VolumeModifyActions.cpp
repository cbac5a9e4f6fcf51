// The four C API functions of the volume changes: each finds the volume, derives
// the target level, strip size, size and kind of change, and calls the worker.
#include "VolumeModifyActions.h"

#include "ActionRefusal.h"

#include "api/ControllerOfObject.h"
#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "api/KraVolumeQueries.h"

#include <vector>

namespace {

using Error = CConsolidatedError;
using ActionRefusal::Refuse;

// The largest size a change can ask for: as MiB, the largest SizeInMB the record takes.
constexpr std::uint64_t LARGEST_SIZE = 1ull << 50;

bool notEnoughDisks(std::uint32_t current, std::uint32_t target, std::uint64_t added, std::uint64_t members) {
    return (current == Raid0 && target == Raid5 && added == 0) || (target == Raid5 && added + members < 3) ||
           (target == Raid10 && added + members < 4);
}

Error raidLevelModify(Session* session, DWORD volumeHandle, const _ZUL_RaidLevelModifyParams* params) {
    if (params == nullptr) {
        return Refuse(ZUL_STATUS_INVALID_PARAMETER);
    }
    Controller* controller = nullptr;
    if (Error::IsError(getControllerOfVolume(session, volumeHandle, &controller))) {
        return KraErrors::Make(Error::GENERAL_ERROR_NULL_PARAMETER, "Failed to get controller");
    }
    _KRA_VolumeInfo volume{};
    if (Error::IsError(getVolumeByHandle(session, *controller, volumeHandle, &volume))) {
        return Refuse(ZUL_STATUS_RESERVED_45, "KraAddDisksToArray: Volume not found.");
    }
    if (notEnoughDisks(volume.zulRaidLevel, params->raidLevel, params->diskCount, volume.numDisks)) {
        return Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS,
                      "KraAddDisksToArray: Not enough disks for passed raid level.");
    }
    bool expand = params->raidLevel == volume.zulRaidLevel && params->diskCount != 0;
    std::vector<DWORD> disks;
    if (params->disks != nullptr) {
        disks.assign(params->disks, params->disks + params->diskCount);
    }
    return internalKraVolumeModify(session, params->disks != nullptr ? disks.data() : nullptr,
                                   params->diskCount, volumeHandle, &volume, params->raidLevel,
                                   params->stripSize, volume.totalSize, expand ? 1 : 0, 0);
}

_KRA_Error expandVolume(DWORD volumeHandle, std::uint64_t newSize, std::uint8_t checkOnly) {
    if (KraIsInitialized() && newSize != 0) {
        return ConvertToKraError(
            Refuse(ZUL_STATUS_INVALID_SIZE,
                   "Cannot expand volume to specific size. 0 is the only parameter allowed."));
    }
    return RunKraFrame(0, [&](Session* session) {
        Controller* controller = nullptr;
        Error error = getControllerOfVolume(session, volumeHandle, &controller);
        if (Error::IsError(error)) {
            return error;
        }
        _KRA_VolumeInfo volume{};
        error = getVolumeByHandle(session, *controller, volumeHandle, &volume);
        if (Error::IsError(error)) {
            return error;
        }
        return internalKraVolumeModify(session, nullptr, 0, volumeHandle, &volume, volume.zulRaidLevel,
                                       volume.stripSize, LARGEST_SIZE, 0, checkOnly);
    });
}

Error addDisksToArray(Session* session, DWORD arrayHandle, const DWORD* disks, DWORD diskCount,
                      std::uint32_t stripSize) {
    Controller* controller = nullptr;
    Error error = getControllerOfArray(session, arrayHandle, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    DWORD volumeHandle = 0;
    for (const std::unique_ptr<RaidVolume>& object : controller->GetVolumes()) {
        if (object->GetArray() != nullptr && object->GetArray()->GetHandle() == arrayHandle) {
            volumeHandle = object->GetHandle();
            break;
        }
    }
    if (volumeHandle == 0) {
        return Refuse(ZUL_STATUS_INVALID_HANDLE, "No Volumes on the array handle");
    }
    _KRA_VolumeInfo volume{};
    error = getVolumeByHandle(session, *controller, volumeHandle, &volume);
    if (Error::IsError(error)) {
        return error;
    }
    std::uint64_t perDisk = volume.numDisks != 0 ? volume.totalSize / volume.numDisks : 0;
    std::uint64_t members = static_cast<std::uint64_t>(volume.numDisks) + diskCount;
    std::uint64_t estimate = EstimateVolumeSize(volume.zulRaidLevel, perDisk, members);
    std::uint32_t strip = volume.stripSize;
    if (volume.zulRaidLevel == Raid5 && controller->GetKind() != ControllerKind::Ahci) {
        strip = stripSize != 0 ? stripSize : AddDisksStripSizeFor(members);
    }
    return internalKraVolumeModify(session, disks, diskCount, volumeHandle, &volume, volume.zulRaidLevel,
                                   strip, estimate, 1, 0);
}

} // namespace

std::uint64_t EstimateVolumeSize(std::uint32_t raidLevel, std::uint64_t perDiskBytes, std::uint64_t members) {
    if (members == 0) {
        return 0;
    }
    switch (raidLevel) {
    case Raid0:
        return members * perDiskBytes;
    case Raid1:
    case RaidMebo:
        return perDiskBytes;
    case Raid10:
        return members * perDiskBytes / 2;
    case Raid5:
        return (members - 1) * perDiskBytes;
    default:
        return 0;
    }
}

std::uint32_t AddDisksStripSizeFor(std::uint64_t members) {
    if (members % 2 != 0 && members != 3) {
        return StripSize128kB;
    }
    switch (members) {
    case 16:
        return StripSize8kB;
    case 8:
    case 24:
        return StripSize16kB;
    case 4:
    case 12:
    case 20:
        return StripSize32kB;
    default:
        return StripSize64kB;
    }
}

_KRA_Error KraRaidLevelModify(DWORD volumeHandle, _ZUL_RaidLevelModifyParams* params) {
    return RunKraFrame(0, [&](Session* session) { return raidLevelModify(session, volumeHandle, params); });
}

_KRA_Error KraExpandVolume(DWORD volumeHandle, std::uint64_t newSize) {
    return expandVolume(volumeHandle, newSize, 0);
}

_KRA_Error KraCanExpandVolume(DWORD volumeHandle, std::uint64_t newSize) {
    return expandVolume(volumeHandle, newSize, 1);
}

_KRA_Error KraAddDisksToArray(DWORD arrayHandle, DWORD* disks, DWORD diskCount, _ZUL_StripSize stripSize) {
    return RunKraFrame(0, [&](Session* session) {
        return addDisksToArray(session, arrayHandle, disks, diskCount, stripSize);
    });
}
