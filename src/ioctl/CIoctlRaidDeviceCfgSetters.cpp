/*
 * Writes a volume's name or its action parameter as single fields of the device configuration. A
 * name must be stored with ValueToSet before Invoke, as it is copied into the request when the set
 * data is formatted.
 */
#include "CIoctlRaidDeviceCfgSetters.h"

#include "RaidFieldIds.h"

#include <cstring>

CIoctlRaidDeviceCfg_SetSerialNumber::CIoctlRaidDeviceCfg_SetSerialNumber(HANDLE device, DWORD volumeOrdinal)
    : CIoctlRaidDeviceCfg(device, volumeOrdinal, FieldIdDeviceSerialNumber, SET_BUFFER_SIZE,
                          RaidVolumeNameValue::SIZE),
      name_(&allocateCleared, &releaseWiped) {
    SetAutoVerify(true);
}

CIoctlRaidDeviceCfg_SetSerialNumber::~CIoctlRaidDeviceCfg_SetSerialNumber() = default;

void CIoctlRaidDeviceCfg_SetSerialNumber::ValueToSet(const char* name, DWORD nameLength) {
    const char method[] = "CIoctlRaidDeviceCfg_SetSerialNumber::ValueToSet";
    // The request lock keeps the name from being replaced while the same object is using it for a
    // request.
    WithRequestLock(*this, method, [&] { name_.Assign(name, nameLength, method); });
}

void CIoctlRaidDeviceCfg_SetSerialNumber::_realVerify(CConsolidatedError& error) {
    // Calls the common base directly and so skips the record bounds of CIoctlRaidDeviceCfg, which
    // expect a 208-byte record.
    CIoctlRaidGetSetConfig::_realVerify(error);
}

void CIoctlRaidDeviceCfg_SetSerialNumber::_realFormatSetData(CConsolidatedError&, BYTE* data,
                                                             DWORD dataTransferLength) {
    // The missing name is thrown from a local error object, not reported through the unnamed
    // parameter.
    if (!name_.IsSet()) {
        CConsolidatedError error;
        error.SetError(CConsolidatedError::IOCTL_ERROR_RAID_VALUE_NOT_SET,
                       "_valueToSet is null inCIoctlRaidDeviceCfg_SetSerialNumber::_realFormatSetData");
        throw error;
    }
    // The constructor requests exactly SIZE bytes; a smaller data area would be left untouched.
    if (dataTransferLength >= RaidVolumeNameValue::SIZE) {
        std::memcpy(data, name_.Data(), RaidVolumeNameValue::SIZE);
    }
}

// Both sizes are spelled out because the constructor of CIoctlRaidDeviceCfg has no one-word
// defaults.
CIoctlRaidDeviceCfg_SetAction::CIoctlRaidDeviceCfg_SetAction(HANDLE device, DWORD volumeOrdinal,
                                                             DWORD parameter)
    : CIoctlRaidOneWordRequest(parameter, VerifyOnInvoke::No, device, volumeOrdinal, FieldIdDeviceAction,
                               RaidConfig::ONE_FIELD_BUFFER_SIZE, RaidConfig::ONE_FIELD_DATA_LENGTH) {}

CIoctlRaidDeviceCfg_SetAction::~CIoctlRaidDeviceCfg_SetAction() = default;
