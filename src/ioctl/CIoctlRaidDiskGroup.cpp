/*
 * Reads one disk's record or writes one field of it, depending on the constructor used. The
 * accessors have the base class verify the reply, then pick words or texts out of it. Verification
 * adds two bounds to the base checks, so a record that breaks either is reported as an error.
 */
#include "CIoctlRaidDiskGroup.h"

namespace {
const char ACCESSOR[] = "CIoctlRaidDiskGroup::GetRaidDiskData";
}

CIoctlRaidDiskGroup::CIoctlRaidDiskGroup(HANDLE device, DWORD diskOrdinal, DWORD dataTransferLength)
    : CIoctlRaidGetSetConfig(device, GROUP, diskOrdinal, 0, RaidConfig::WHOLE_RECORD,
                             RaidConfig::DIRECTION_GET, BUFFER_SIZE, dataTransferLength,
                             RaidConfig::MinimumReplyOf(dataTransferLength)) {}

// A minimum reply of 0 stays 0 in both forms. The 84-byte buffer is exactly 28 of frame, 52 of
// parameters and the 4-byte value.
CIoctlRaidDiskGroup::CIoctlRaidDiskGroup(HANDLE device, DWORD diskOrdinal, DWORD fieldId,
                                         RaidConfig::SetRequestTag)
    : CIoctlRaidGetSetConfig(device, GROUP, diskOrdinal, 0, fieldId, RaidConfig::DIRECTION_SET,
                             RaidConfig::ONE_FIELD_BUFFER_SIZE, RaidConfig::ONE_FIELD_DATA_LENGTH, 0) {}

CIoctlRaidDiskGroup::~CIoctlRaidDiskGroup() = default;

const DWORD* CIoctlRaidDiskGroup::GetRaidDiskData() {
    return verifiedRecord(ACCESSOR);
}

DWORD CIoctlRaidDiskGroup::GetSerialNumber(char* buffer, DWORD size) {
    return copyRecordText(ACCESSOR, SerialNumber, 20, buffer, size);
}

DWORD CIoctlRaidDiskGroup::GetModelNumber(char* buffer) {
    return copyRecordText(ACCESSOR, ModelNumber, 40, buffer, 41);
}

DWORD CIoctlRaidDiskGroup::GetFirmwareRevision(char* buffer) {
    return copyRecordText(ACCESSOR, FirmwareRevision, 8, buffer, 9);
}

DWORD CIoctlRaidDiskGroup::GetText16(char* buffer) {
    return copyRecordText(ACCESSOR, Text16, 16, buffer, 16);
}

void CIoctlRaidDiskGroup::_realVerify(CConsolidatedError& error) {
    // ArrayOrd 12 passes, 13 fails, and 0xFFFFFFFF passes because it means no array. NumPartitions
    // has no such exception.
    static const WordBound bounds[] = {
        {NumPartitions, WordBound::AtMost, 255,
         "Invalid NumPartitions in CIoctlRaidDiskGroup expected value max: %d actual: %d"},
        {ArrayOrd, WordBound::AtMostOrNone, 12,
         "Invalid ArrayOrd in CIoctlRaidDiskGroup expected max value: %d actual: %d"},
    };
    verifyRecord(error, bounds);
}
