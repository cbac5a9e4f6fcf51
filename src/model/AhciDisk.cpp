#include "AhciDisk.h"

#include "ModelRequests.h"

#include <cstdio>

namespace {

// No serial number: none at all, or twenty blanks.
bool blank(const std::string& serial) {
    return serial.empty() || serial == std::string(Disk::SERIAL_LENGTH, ' ');
}

} // namespace

AhciDisk::~AhciDisk() {
    identify.reset();
    diskSpeed.reset();
}

CConsolidatedError AhciDisk::Populate(DeviceLocatorEntry* entry, UCHAR portNumber, UCHAR target,
                                      Controller* controller) {
    address = static_cast<DWORD>(portNumber) << 16 | static_cast<DWORD>(target) << 8;
    identify = Model::MakeVerifiedRequest<CIoctlMpIdentify>(entry, address);
    CConsolidatedError error = identify->Invoke();
    std::string serial;
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get identifyData in AhciDisk::Populate");
        error.AddDebugInformation("Could not get diskSpeed info in AhciDisk::Populate");
    } else {
        // The reply was verified as it came: its getter does not throw.
        serial = identify->GetSerialNumber();
        diskSpeed = Model::MakeVerifiedRequest<CIoctlMpSpeed>(entry, portNumber);
        error = diskSpeed->Invoke();
        if (CConsolidatedError::IsError(error)) {
            error.AddDebugInformation("Could not get diskSpeed info in AhciDisk::Populate");
        }
    }
    // A failed identify names the disk as one without serial number.
    if (serial.size() > SERIAL_LENGTH) {
        serial.resize(SERIAL_LENGTH);
    }
    std::string handleName = serial;
    if (blank(serial)) {
        char text[32];
        std::snprintf(text, sizeof text, "ATAPI%d%d", static_cast<int>(portNumber), static_cast<int>(target));
        handleName = text;
    }
    registerName(serial, handleName);
    owner = controller;
    return error;
}
