/*
 * Reports facts about the library together with flags gathered over all controllers.
 * KraGetSystemInfo populates a session of its own for the call, writes the fixed fields, lets each
 * controller raise flags, and reads the email switch last because its registry path depends on the
 * enterprise flag. The storage filter query needs no session.
 */
#include "KraSystemQueries.h"

#include "BoundedText.h"
#include "KraRaidQueries.h"
#include "RaidVersionView.h"
#include "SessionTable.h"

#include "platform/Registry.h"

namespace {

using Error = CConsolidatedError;

// The same version as numbers and as text; the two have to be changed together.
constexpr _KRA_VersionInfo LIBRARY_VERSION = {7, 5, 0, 1950};
constexpr char LIBRARY_VERSION_TEXT[] = "7.5.0.1950";
constexpr unsigned F3_ENTERPRISE = 2;

void fillFixedFields(_KRA_SystemInfo* info) {
    info->interfaceVersionMajor = 1;
    info->interfaceVersionMinor = 0;
    CopyBoundedText(info->libraryVersion, LIBRARY_VERSION_TEXT);
    info->maxSessions = static_cast<std::uint32_t>(SessionTable::SLOT_COUNT);
    info->setVolCacheSizeSupport = 0;
    info->passthroughCommandSupport = 0;
    info->libraryVersionInfo = LIBRARY_VERSION;
}

// Flags are raised here and never lowered, so one controller that qualifies is enough and their
// order doesn't matter.
void fillControllerFlags(const Controller& controller, _KRA_SystemInfo* info) {
    if (((RaidVersionView::DriverOf(controller).Features3() >> F3_ENTERPRISE) & 1u) != 0) {
        info->isEnterprise = 1;
    }
    switch (controller.GetKind()) {
    case ControllerKind::Ahci:
        info->isReadPatrolEnabled = 1;
        info->isVolumeWriteBackCacheEnabled = 1;
        break;
    case ControllerKind::Nvme:
        info->isNvmeEnabled = 1;
        break;
    case ControllerKind::Spanning:
        info->isHoxEnabled = 1;
        break;
    }
    std::uint32_t levels = 0;
    GetControllerRaidLevels(controller, &levels);
    // The write hole is a problem of parity RAID, so the flag follows Raid5 support.
    if ((levels & Raid5) != 0) {
        info->isCloseRaidWriteHoleEnabled = 1;
    }
}

// A missing key or value is no failure: the switch stays off.
std::uint32_t emailDisabled(bool enterprise) {
    HKEY key = nullptr;
    const char* path = enterprise ? EMAIL_SWITCH_KEY_ENTERPRISE : EMAIL_SWITCH_KEY_CLIENT;
    // KEY_WOW64_64KEY selects the 64-bit registry view, so a 32-bit process reads the same key as
    // a 64-bit one.
    if (Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD value = 0;
    // Passes in the room available, four bytes. A longer value makes the read fail, which counts
    // as off.
    DWORD size = sizeof value;
    LSTATUS read = Platform::RegQueryValueExA(key, EMAIL_SWITCH_VALUE, nullptr, nullptr,
                                              reinterpret_cast<LPBYTE>(&value), &size);
    // Closed before the result is judged, so a failed read releases the key too.
    Platform::RegCloseKey(key);
    return read == ERROR_SUCCESS && value != 0 ? 1 : 0;
}

} // namespace

_KRA_Error KraGetSystemInfo(_KRA_SystemInfo* info) {
    Error error;
    {
        Session session;
        error = session.Populate();
        // If populating fails, info is not written at all.
        if (Error::IsSuccessful(error)) {
            fillFixedFields(info);
            for (const std::unique_ptr<Controller>& controller : session.GetControllers()) {
                fillControllerFlags(*controller, info);
            }
            info->isEmailDisabled = emailDisabled(info->isEnterprise != 0);
        } else {
            error.SetError(Error::ZUL_ERROR_INVALID_SESSION,
                           "Error in getting the session data in KraGetSystemInfo");
        }
    }
    return ConvertToKraError(CConsolidatedError(error));
}

_KRA_Error KraGetStorageFilterInfo(_KRA_StorageFilterInfo* info) {
    Error error;
    if (info == nullptr) {
        error.AddDebugInformation("pFilterInfo argument was invalid in KraGetStorageFilterInfo");
        error.SetError(Error::RAID_CONFIG_STATUS_INVALID_PARAMETER, "pFilterInfo argument was invalid");
    } else {
        info->isPresent = 0;
    }
    return ConvertToKraError(CConsolidatedError(error));
}
