#include "CreateModifyParams.h"

#include "ActionRefusal.h"
#include "VolumePolicies.h"

#include "api/RaidLevelTable.h"
#include "errors/KraError.h"
#include "ioctl/CIoctlRaidCfgSetters.h"
#include "ioctl/CIoctlRaidDiskSetters.h"
#include "ioctl/CIoctlRaidNewVolumeGroup_SetGroup.h"
#include "model/ModelRequests.h"

#include <cstring>

namespace {

constexpr DWORD NO_INDEX = 0xFFFFFFFF;
// The name field of the parameter records holds 16 characters and a zero; a
// longer text is left to the record setter's length rule.
constexpr std::size_t NAME_FIELD = 17;

template <typename Setter>
CConsolidatedError setCheckbox(Session* session, DWORD diskHandle, HANDLE device, BYTE value) {
    Disk* disk = session != nullptr ? session->GetDiskByHandle(diskHandle) : nullptr;
    if (disk == nullptr) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_HANDLE, "Invalid disk handle");
    }
    if (disk->GetOrdinal() == Disk::NO_ORDINAL) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_DISK, "Disk isn't LOZ disk");
    }
    BYTE flag = value != 0 ? 1 : 0;
    CConsolidatedError error = Model::MakeVerifiedRequest<Setter>(device, disk->GetOrdinal(), flag)->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("unable to set checkbox");
    }
    return error;
}

// Writes the ordinal of the object a non-zero handle names into one index word
// of the configuration record, 0xFFFFFFFF for a handle of 0; a handle that
// names nothing is refused with status 3, a failed write gets failureText.
template <typename Setter, typename Object>
CConsolidatedError writeOrdinal(const Object* object, DWORD handle, const char* refusalText, HANDLE device,
                                const char* failureText) {
    if (handle != 0 && object == nullptr) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_HANDLE, refusalText);
    }
    DWORD index = handle != 0 ? object->GetOrdinal() : NO_INDEX;
    CConsolidatedError error = Model::MakeVerifiedRequest<Setter>(device, index)->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation(failureText);
    }
    return error;
}

CConsolidatedError writeNewVolumeRecord(HANDLE device, const char* volumeName, const RaidLevelTableRow& row,
                                        DWORD diskCount, std::uint64_t sizeInBytes, std::uint32_t stripSize,
                                        std::uint32_t rwhPolicy) {
    CIoctlRaidNewVolumeGroup_SetGroup request(device);
    CConsolidatedError error;
    try {
        const char* name = volumeName != nullptr ? volumeName : "";
        request.ValuesToSet(name, static_cast<DWORD>(strnlen(name, NAME_FIELD)),
                            static_cast<DWORD>(sizeInBytes >> 20), stripSize * 2, row.driverLevel, diskCount,
                            row.defaultDomain, 0, RwhPolicyCodeOf(rwhPolicy));
        error = request.Invoke();
    } catch (const CConsolidatedError& thrown) {
        error = thrown;
    }
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Unable to set new vol group");
    }
    return error;
}

} // namespace

DWORD RwhPolicyCodeOf(std::uint32_t rwhPolicy) {
    switch (rwhPolicy) {
    case RwhPolicyDistributed:
        return 3;
    case RwhPolicyJournalingDrive:
        return 4;
    default:
        return 5;
    }
}

CConsolidatedError validateVolumeName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STRING, "Volume Name is empty");
    }
    if (name[0] == ' ') {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STRING, "Volume Name cannot start with space");
    }
    for (std::size_t i = 0; i < NAME_FIELD && name[i] != '\0'; ++i) {
        auto character = static_cast<unsigned char>(name[i]);
        if (character < 0x20 || character > 0x7E || character == '\\') {
            return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STRING,
                                         "Volume Name contains invalid characters");
        }
    }
    return CConsolidatedError();
}

CConsolidatedError setDiskCheckbox(Session* session, DWORD diskHandle, HANDLE device, BYTE value) {
    return setCheckbox<CIoctlRaidDisk_SetCheckbox>(session, diskHandle, device, value);
}

CConsolidatedError setDiskJdCheckbox(Session* session, DWORD diskHandle, HANDLE device, BYTE value) {
    return setCheckbox<CIoctlRaidDisk_SetJdCheckbox>(session, diskHandle, device, value);
}

CConsolidatedError setUpCreateModifyParams(Session* session, const DWORD* disks, DWORD diskCount,
                                           DWORD sourceDisk, DWORD arrayHandle, const char* volumeName,
                                           std::uint32_t raidLevel, std::uint64_t sizeInBytes,
                                           std::uint32_t stripSize, const Controller& controller,
                                           HANDLE device, std::uint32_t rwhPolicy) {
    CConsolidatedError error;
    for (const auto& disk : controller.GetDisks()) {
        if (!disk->HasRaidRecord()) {
            continue;
        }
        error = setDiskCheckbox(session, disk->GetHandle(), device, 0);
        if (CConsolidatedError::IsError(error)) {
            error.AddDebugInformation("Unable to clear checkbox");
            return error;
        }
    }
    for (DWORD i = 0; disks != nullptr && i < diskCount; ++i) {
        error = setDiskCheckbox(session, disks[i], device, 1);
        if (CConsolidatedError::IsError(error)) {
            error.AddDebugInformation("Unable to set checkbox");
            return error;
        }
    }

    error = writeOrdinal<CIoctlRaidCfg_SetDiskIndex>(
        session != nullptr ? session->GetDiskByHandle(sourceDisk) : nullptr, sourceDisk,
        "Invalid source disk handle", device, "Unable to set source disk index");
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    error = writeOrdinal<CIoctlRaidCfg_SetArrayIndex>(
        session != nullptr ? session->GetArrayByHandle(arrayHandle) : nullptr, arrayHandle,
        "Invalid array handle", device, "Unable to set array index");
    if (CConsolidatedError::IsError(error)) {
        return error;
    }

    const RaidLevelTableRow* row = FindRaidLevelRow(raidLevel);
    if (row == nullptr) {
        error.SetError(ZUL_STATUS_INTERNAL_ERROR, nullptr, "Unable to get RAID table entry");
        return error;
    }
    return writeNewVolumeRecord(device, volumeName, *row, diskCount, sizeInBytes, stripSize, rwhPolicy);
}
