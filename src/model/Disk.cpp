/*
 * Fills a disk from the RAID record its driver returns and gives it a handle in the process-wide
 * registry. Populate reads the record first, since the serial number and, for some controller
 * kinds, the address are taken from it, and then registers the disk under that serial.
 * MergeRaidData and setArrayPtr later change what a disk is linked to without touching its name or
 * handle.
 */
#include "Disk.h"

#include "Controller.h"
#include "HandleManager.h"
#include "ModelRequests.h"

#include <cstring>

// Each try replaces the request before it is sent, so record is non-null on return even after a
// failure.
CConsolidatedError Disk::ReadRaidRecord(HANDLE device, DWORD diskOrdinal,
                                        std::unique_ptr<CIoctlRaidDiskGroup>& record) {
    record = Model::MakeVerifiedRequest<CIoctlRaidDiskGroup>(device, diskOrdinal);
    CConsolidatedError error = record->Invoke();
    if (CConsolidatedError::IsError(error)) {
        record = Model::MakeVerifiedRequest<CIoctlRaidDiskGroup>(device, diskOrdinal,
                                                                 CIoctlRaidDiskGroup::SHORT_DATA_LENGTH);
        error = record->Invoke();
    }
    return error;
}

// Word 18 ends up in the top byte: low bytes 0x00, 0x01, 0x02, 0x03 give 0x00010203, which is bus
// 1, target 2, lun 3.
DWORD Disk::recordAddress() const {
    DWORD result = 0;
    for (unsigned word = 18; word <= 21; ++word) {
        result = (result << 8) | (raidDiskGroup->GetWord(word) & 0xFF);
    }
    return result;
}

std::string Disk::SerialNumberOf(CIoctlRaidDiskGroup& record) {
    char serial[SERIAL_LENGTH + 1] = {};
    record.GetSerialNumber(serial, sizeof serial);
    return serial;
}

void Disk::registerName(const std::string& serial, const std::string& handleName) {
    serialNumber = serial;
    name = handleName;
    handle = HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, name.c_str());
    // The memo checks only the registry's generation, so handles derived from the old name would
    // otherwise outlive the rename.
    derivedHandles.Forget();
}

CConsolidatedError Disk::Populate(DeviceLocatorEntry* entry, DWORD diskOrdinal, Controller* controller) {
    ordinal = diskOrdinal;
    CConsolidatedError error = readRaidRecord(entry, diskOrdinal);
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get raidDiskGroup in Disk::Populate");
        owner = controller;
        return error;
    }
    // For ordinal 3 the address is 0x00030000 (bus 3) under NVMe and 0x00000300 (target 3) under
    // spanning.
    switch (controller->GetKind()) {
    case ControllerKind::Nvme:
        address = (diskOrdinal & 0xFF) << 16;
        break;
    case ControllerKind::Spanning:
        address = (diskOrdinal & 0xFF) << 8;
        break;
    default:
        address = recordAddress();
        break;
    }
    std::string serial = recordSerialNumber();
    registerName(serial, serial);
    owner = controller;
    return error;
}

CConsolidatedError Disk::MergeRaidData(Disk& other) {
    CConsolidatedError error;
    // Checked before anything moves, so a mismatch leaves both disks as they were.
    if (address != other.address) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_INVALID_VALUE);
        return error;
    }
    raidDiskGroup = std::move(other.raidDiskGroup);
    array = other.array;
    ordinal = other.ordinal;
    other.array = nullptr;
    return error;
}

CConsolidatedError Disk::setArrayPtr(RaidArray* newArray) {
    CConsolidatedError error;
    if (newArray == nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_NULL_PARAMETER,
                       "Invalid parameter passed in to Disk::setArrayPtr");
        return error;
    }
    array = newArray;
    return error;
}
