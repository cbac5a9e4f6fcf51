// A RAID array of a controller: its array record, the ordinal it was read
// with, its handle and owner.
#pragma once

#include "errors/CConsolidatedError.h"
#include "ioctl/CIoctlRaidArrayGroup.h"
#include "locator/DeviceLocatorTable.h"

#include <memory>
#include <string>

class Controller;

class RaidArray {
public:
    RaidArray() = default;
    RaidArray(const RaidArray&) = delete;
    RaidArray& operator=(const RaidArray&) = delete;

    // Reads the array record of the ordinal and registers the array under
    // "Array_%4.4d_%4.4d" (controller handle, the record's array ordinal).
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD arrayOrdinal, Controller* controller);

    CIoctlRaidArrayGroup* GetArrayGroup() const { return arrayGroup.get(); }
    DWORD GetOrdinal() const { return ordinal; }
    DWORD GetHandle() const { return handle; }
    Controller* GetOwner() const { return owner; }
    const std::string& GetName() const { return name; }

private:
    std::unique_ptr<CIoctlRaidArrayGroup> arrayGroup;
    DWORD ordinal = 0;
    DWORD handle = 0;
    Controller* owner = nullptr;
    std::string name;
};
