// A disk of a controller: the RAID disk record the driver keeps for it (if
// any), the array it belongs to, its SCSI addresses (host in bits 24-31, bus in
// 16-23, target in 8-15, lun in 0-7), its handle, RAID ordinal and owner.
// AhciDisk, NvmeDisk and HoxDisk add their own requests.
#pragma once

#include "HandleMemo.h"

#include "errors/CConsolidatedError.h"
#include "ioctl/CIoctlRaidDiskGroup.h"
#include "locator/DeviceLocatorTable.h"

#include <memory>
#include <string>

class Controller;
class RaidArray;

class Disk {
public:
    static constexpr DWORD NO_ORDINAL = 0xFFFFFFFF;
    // Bytes of a serial number.
    static constexpr DWORD SERIAL_LENGTH = 20;

    Disk() = default;
    virtual ~Disk() = default;
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;

    // Reads the RAID disk record of the ordinal (the 268-byte record of older
    // drivers when the full one is refused), places the disk and registers it
    // under its serial number.
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD diskOrdinal, Controller* controller);

    // Takes the RAID record, array and ordinal of a disk at the same address,
    // leaving it without record and array.
    CConsolidatedError MergeRaidData(Disk& other);
    CConsolidatedError setArrayPtr(RaidArray* newArray);

    // Sends the RAID disk record request for the ordinal to the device (a device
    // handle or entry): 272 bytes, then 268. The request of the last try stays in record.
    static CConsolidatedError ReadRaidRecord(HANDLE device, DWORD diskOrdinal,
                                             std::unique_ptr<CIoctlRaidDiskGroup>& record);
    // The serial number of a record: its 20 bytes up to the first zero byte.
    static std::string SerialNumberOf(CIoctlRaidDiskGroup& record);

    CIoctlRaidDiskGroup* GetRaidDiskGroup() const { return raidDiskGroup.get(); }
    bool HasRaidRecord() const { return raidDiskGroup != nullptr; }
    RaidArray* GetArray() const { return array; }
    DWORD GetAddress() const { return address; }
    DWORD GetAddress2() const { return address2; }
    DWORD GetHandle() const { return handle; }
    // Handles of the names that views of the model derive from this disk's
    // handle, one slot per name form (the views number their slots).
    const HandleMemo<2>& GetDerivedHandles() const { return derivedHandles; }
    DWORD GetOrdinal() const { return ordinal; }
    Controller* GetOwner() const { return owner; }
    // The serial number the disk was named by (at most 20 characters; empty
    // when it has none) and the name its handle was registered under.
    const std::string& GetSerialNumber() const { return serialNumber; }
    const std::string& GetName() const { return name; }

    // The base population's address fix-ups.
    void SetAddress(DWORD value) { address = value; }
    void SetAddress2(DWORD value) { address2 = value; }

protected:
    CConsolidatedError readRaidRecord(DeviceLocatorEntry* entry, DWORD diskOrdinal) {
        return ReadRaidRecord(entry, diskOrdinal, raidDiskGroup);
    }
    // The address in the record's words 18 to 21 (low byte of each).
    DWORD recordAddress() const;
    std::string recordSerialNumber() const { return SerialNumberOf(*raidDiskGroup); }
    // Registers the handle (kind 1) under the name.
    void registerName(const std::string& serial, const std::string& handleName);

    std::unique_ptr<CIoctlRaidDiskGroup> raidDiskGroup;
    RaidArray* array = nullptr;
    DWORD address = 0;
    DWORD address2 = 0;
    DWORD handle = 0;
    DWORD ordinal = NO_ORDINAL;
    Controller* owner = nullptr;
    std::string serialNumber;
    std::string name;
    HandleMemo<2> derivedHandles;
};
