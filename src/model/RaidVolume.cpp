/*
 * Loads a volume through three requests in a fixed order, then builds its key from the volume
 * record and the controller handle and registers it. The first two requests must succeed before
 * there is a name or handle; the third may fail. The array link is set separately through
 * setArrayPtr.
 */
#include "RaidVolume.h"

#include "Controller.h"
#include "HandleManager.h"
#include "ModelRequests.h"

#include <cstdio>

CConsolidatedError RaidVolume::Populate(DeviceLocatorEntry* entry, DWORD volumeOrdinal,
                                        Controller* controller) {
    ordinal = volumeOrdinal;
    owner = controller;
    volumeGroup = Model::MakeVerifiedRequest<CIoctlRaidVolumeGroup>(entry, volumeOrdinal);
    CConsolidatedError error = volumeGroup->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get volume group info in RaidVolume::Populate");
        return error;
    }
    deviceInfo = Model::MakeVerifiedRequest<CIoctlRaidDeviceInfo>(entry, volumeOrdinal);
    error = deviceInfo->Invoke();
    if (CConsolidatedError::IsError(error)) {
        // Callers see this one fixed code, whatever the request itself reported.
        error.SetErrorCode(CConsolidatedError::IOCTL_ERROR_FAULT);
        error.AddDebugInformation("Could not get device info in RaidVolume::Populate");
        return error;
    }
    deviceConfig = Model::MakeVerifiedRequest<CIoctlRaidDeviceCfg>(entry, volumeOrdinal);
    error = deviceConfig->Invoke();
    if (CConsolidatedError::IsError(error)) {
        // The volume is still named; the failure is returned.
        error.AddDebugInformation("Could not get volume device config info in RaidVolume::Populate");
    }
    volumeName = NameOf(*volumeGroup);
    char key[96];
    // Name Data, word 1 and controller handle 12 give Volume_Data_0001_0012. With a 16-character
    // name and two 11-character numbers the key has 47 characters, so it fits.
    std::snprintf(key, sizeof key, "Volume_%s_%4.4d_%4.4d", volumeName.c_str(),
                  static_cast<int>(volumeGroup->GetRaidVolumeData()[5]),
                  static_cast<int>(controller->GetHandle()));
    name = key;
    handle = HandleManager::Instance()->GetHandle(HANDLE_KIND_VOLUME, key);
    return error;
}

std::string RaidVolume::NameOf(CIoctlRaidVolumeGroup& record) {
    // One byte more than the name field, so that a name filling all 16 bytes still ends in a zero.
    char text[CIoctlRaidVolumeGroup::NAME_SIZE + 1] = {};
    record.GetSerialNumber(text, sizeof text);
    return text;
}

CConsolidatedError RaidVolume::setArrayPtr(RaidArray* newArray) {
    CConsolidatedError error;
    // A null leaves the array set earlier in place.
    if (newArray == nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_NULL_PARAMETER,
                       "Invalid parameter passed in to RaidVolume::setArrayPtr");
        return error;
    }
    array = newArray;
    return error;
}
