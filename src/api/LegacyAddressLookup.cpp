#include "LegacyAddressLookup.h"

#include "LegacyScsiAddressMap.h"
#include "SerialNumberMatch.h"

#include "Middleware/StorageManagement.h"
#include "model/Session.h"

namespace {

thread_local DriveLookupScope* innermost = nullptr;

// Every controller's drives, as the middleware knows them now.
DriveLookupScope::Drives lookUpDrives() {
    DriveLookupScope::Drives found;
    try {
        ZUL::StorageManagement management;
        ZUL::Controllers& controllers = management.GetControllers();
        management.UpdateControllers(controllers);
        ZUL::DriveMap drives;
        for (const auto& [identifier, controller] : controllers.ByIdentifier()) {
            management.RefreshDriveMap(*controller, drives);
        }
        for (const auto& [identifier, drive] : drives) {
            // A later drive with the same serial number does not replace the first.
            found.addresses.emplace(TrimSerial(drive->GetSerialNumber()), drive->GetScsi());
        }
    } catch (...) {
        // The middleware reports every failure by throwing.
        found.failed = true;
        found.addresses.clear();
    }
    return found;
}

} // namespace

DriveLookupScope::DriveLookupScope() : outer_(innermost) {
    innermost = this;
}

DriveLookupScope::~DriveLookupScope() {
    innermost = outer_;
}

DriveLookupScope* DriveLookupScope::Current() {
    return innermost;
}

const DriveLookupScope::Drives& DriveLookupScope::GetDrives() {
    std::uint64_t populations = Session::PopulationsOnThisThread();
    if (!drives_ || populations != populations_) {
        drives_ = lookUpDrives();
        populations_ = populations;
    }
    return *drives_;
}

void MapLegacyAddressOfDisk(const _ZUL_ScsiAddress& legacy, std::string_view serial) {
    std::optional<DriveLookupScope::Drives> own;
    const DriveLookupScope::Drives* drives = nullptr;
    if (DriveLookupScope* scope = DriveLookupScope::Current()) {
        drives = &scope->GetDrives();
    } else {
        own = lookUpDrives();
        drives = &*own;
    }
    if (drives->failed) {
        _ZUL_ScsiAddress::LegacyScsiToNew.Set(legacy,
                                              ZUL::Scsi(legacy.host, legacy.bus, legacy.target, legacy.lun));
        return;
    }
    auto found = drives->addresses.find(TrimSerial(serial));
    if (found != drives->addresses.end()) {
        _ZUL_ScsiAddress::LegacyScsiToNew.Set(legacy, found->second);
    }
}
