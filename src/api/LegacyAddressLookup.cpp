/*
 * Finds a drive's current address by its serial number and stores it under the legacy address. The
 * lookup returns none for an unknown serial and throws on failure, and the caller treats these two
 * outcomes differently.
 */
#include "LegacyAddressLookup.h"

#include "LegacyScsiAddressMap.h"
#include "SerialNumberMatch.h"

#include "Middleware/StorageManagement.h"

#include <optional>

namespace {

// The current address of the drive with the serial, or none.
std::optional<ZUL::Scsi> currentAddressOf(std::string_view serial) {
    ZUL::StorageManagement management;
    ZUL::Controllers& controllers = management.GetControllers();
    // The controllers must be brought up to date first, because the loop below collects the drives
    // of just the controllers listed then.
    management.UpdateControllers(controllers);
    ZUL::DriveMap drives;
    for (const auto& [identifier, controller] : controllers.ByIdentifier()) {
        management.RefreshDriveMap(*controller, drives);
    }
    const std::string wanted = TrimSerial(serial);
    for (const auto& [identifier, drive] : drives) {
        if (TrimSerial(drive->GetSerialNumber()) == wanted) {
            return drive->GetScsi();
        }
    }
    return std::nullopt;
}

} // namespace

void MapLegacyAddressOfDisk(const _ZUL_ScsiAddress& legacy, std::string_view serial) {
    // Declared outside the try block so that Set with a found address runs outside the catch-all.
    std::optional<ZUL::Scsi> current;
    try {
        current = currentAddressOf(serial);
    } catch (...) {
        // The middleware reports every failure by throwing.
        _ZUL_ScsiAddress::LegacyScsiToNew.Set(legacy,
                                              ZUL::Scsi(legacy.host, legacy.bus, legacy.target, legacy.lun));
        return;
    }
    if (current) {
        _ZUL_ScsiAddress::LegacyScsiToNew.Set(legacy, *current);
    }
}
