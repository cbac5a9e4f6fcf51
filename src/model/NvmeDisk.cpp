#include "NvmeDisk.h"

#include "ModelRequests.h"

LinkedRaidDisk::~LinkedRaidDisk() {
    linkCapabilities.reset();
}

CConsolidatedError LinkedRaidDisk::populateLinked(DeviceLocatorEntry* entry, DWORD diskNumber,
                                                  Controller* controller, const char* recordFailure,
                                                  const char* linkFailure) {
    ordinal = diskNumber;
    CConsolidatedError error = readRaidRecord(entry, diskNumber);
    if (CConsolidatedError::IsError(error)) {
        raidDiskGroup.reset();
        error.AddDebugInformation(recordFailure);
        return error;
    }
    // Unlike the model's other requests, this one is not verified as it is sent.
    linkCapabilities = std::make_unique<GetNVMeLinkCapabilities>(entry, diskNumber);
    error = linkCapabilities->Invoke();
    if (CConsolidatedError::IsError(error)) {
        linkCapabilities.reset();
        error.AddDebugInformation(linkFailure);
        return error;
    }
    address2 = recordAddress();
    std::string serial = recordSerialNumber();
    registerName(serial, serial);
    owner = controller;
    return error;
}

CConsolidatedError NvmeDisk::Populate(DeviceLocatorEntry* entry, DWORD diskNumber, Controller* controller) {
    address = (diskNumber & 0xFF) << 16;
    return populateLinked(entry, diskNumber, controller, "Could not get raidDiskGroup in NvmeDisk::Populate",
                          "Could not get Link capabilities in NvmeDisk::Populate");
}

CConsolidatedError HoxDisk::Populate(DeviceLocatorEntry* entry, DWORD diskNumber, Controller* controller) {
    // Disk 2 gets 0x00000200, which is target 2.
    address = diskNumber << 8;
    // Stays in place when a request fails, since populateLinked sets address2 only after both
    // succeed.
    address2 = 0xFFFFFFFF;
    return populateLinked(entry, diskNumber, controller, "Could not get raidDiskGroup in HoxDisk::Populate",
                          "Could not get Link capabilities in HoxDisk::Populate");
}
