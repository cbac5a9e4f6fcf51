// Field numbers of the RAID configuration. A field number is the base of its
// group plus the word's index in the group's record; the device-configuration
// fields are numbered on their own.
#pragma once

#include "platform/Win32Types.h"

enum FieldIds : DWORD {
    FieldIdCfgBase = 65,     // group 1
    FieldIdVolumeBase = 119, // group 2
    FieldIdDiskBase = 187,   // group 3

    FieldIdErrorNum = 69,
    FieldIdDiskIndex = 72,
    FieldIdTrigger = 74,
    FieldIdArrayIndex = 76,
    FieldIdReadPatrol = 85,
    FieldIdROHI = 86,
    FieldIdVolumeAction = 141,
    FieldIdDiskCheckbox = 199,
    FieldIdDiskJdCheckbox = 200,
    FieldIdDiskMarkAsSystem = 203,
    FieldIdDiskAction = 209,
    FieldIdDeviceSerialNumber = 834,
    FieldIdDeviceAction = 853,
};

// The field number of a word of the group whose field base is given.
constexpr DWORD FieldOf(FieldIds base, unsigned word) {
    return static_cast<DWORD>(base) + word;
}
