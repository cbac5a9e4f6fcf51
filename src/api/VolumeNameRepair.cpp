/*
 * Walks a session's volumes, compares each name with the earlier ones and renames the first repeat
 * that can be written. The write goes through the locked device of the controller's entry, and a
 * fresh population then replaces the session's content.
 */
#include "VolumeNameRepair.h"

#include "ioctl/CIoctlRaidDeviceCfgSetters.h"
#include "locator/DeviceLocator.h"

#include <vector>

namespace {

using Error = CConsolidatedError;

constexpr std::size_t NAME_LENGTH = CIoctlRaidVolumeGroup::NAME_SIZE;

// Signals the device entry's event again however the write ends.
class DeviceLock {
public:
    explicit DeviceLock(DeviceLocatorEntry* entry) : device_(DeviceLocator::Lock(entry)) {}
    ~DeviceLock() { DeviceLocator::Unlock(device_); }
    // A copy would unlock the same device twice.
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    HANDLE Device() const { return device_; }

private:
    HANDLE device_;
};

std::string volumeNameOf(CIoctlRaidVolumeGroup& record) {
    // One byte longer than the longest name and zero-filled, which leaves room for the terminator.
    char name[NAME_LENGTH + 1] = {};
    record.GetSerialNumber(name, sizeof name);
    return name;
}

Error writeName(const Controller& controller, const RaidVolume& volume, const std::string& name) {
    // Lives until the function returns, so the device stays locked throughout the request.
    DeviceLock lock(controller.GetEntry());
    CIoctlRaidDeviceCfg_SetSerialNumber request(lock.Device(), volume.GetOrdinal());
    request.ValueToSet(name.c_str(), static_cast<DWORD>(name.size()));
    return request.Invoke();
}

Error repopulate(Session& session) {
    // Populated apart from the caller's session, which therefore keeps its content on failure.
    Session fresh;
    Error error = fresh.Populate();
    if (Error::IsSuccessful(error)) {
        session.ReplaceContents(fresh);
    }
    return error;
}

} // namespace

std::string AlteredVolumeName(const std::string& name) {
    if (name.size() < NAME_LENGTH) {
        return name + "_";
    }
    // Dropping the first character and appending "_" would give the same name again here, hence
    // the "1". Any other full name changes: "ABCDEFGHIJKLMNOP" becomes "BCDEFGHIJKLMNOP_".
    if (name == std::string(NAME_LENGTH, '_')) {
        return std::string(NAME_LENGTH - 1, '_') + "1";
    }
    return name.substr(1, NAME_LENGTH - 1) + "_";
}

CConsolidatedError ensureUniqueVolumeSerials(Session* session) {
    Error error;
    if (session == nullptr) {
        return error;
    }
    // The names seen so far, as many as the session has volumes.
    std::vector<std::string> names;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<RaidVolume>& volume : controller->GetVolumes()) {
            CIoctlRaidVolumeGroup* record = volume->GetVolumeGroup();
            if (record == nullptr) {
                continue;
            }
            names.push_back(volumeNameOf(*record));
            std::string& name = names.back();
            bool altered = false;
            for (std::size_t earlier = 0; earlier + 1 < names.size(); ++earlier) {
                if (names[earlier] != name) {
                    continue;
                }
                name = AlteredVolumeName(name);
                altered = true;
                // A controller without an entry cannot be written to. Its volume's name is altered
                // only in this list, goes on being compared with the remaining earlier names, and
                // later volumes are compared with the result.
                if (controller->GetEntry() != nullptr) {
                    break;
                }
            }
            if (!altered || controller->GetEntry() == nullptr) {
                continue;
            }
            error = writeName(*controller, *volume, name);
            if (Error::IsError(error)) {
                error.AddDebugInformation("Unable to set volume action for setSerialNo");
                return error;
            }
            error = repopulate(*session);
            if (Error::IsError(error)) {
                error.AddDebugInformation("Unable to Populate() session");
            }
            // The walk must end here, even on success, because the session's content under these
            // loops has been replaced.
            return error;
        }
    }
    return error;
}
