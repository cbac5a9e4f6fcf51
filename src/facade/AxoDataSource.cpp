/*
 * Forwards each load or update to a new PictureLoader over the library's C API functions, so
 * nothing is carried from one call to the next in this class. Only the constructor reports a
 * failed initialisation; Close and Refresh discard the outcome of their calls.
 */
#include "AxoDataSource.h"

#include "KraCallGuard.h"
#include "KraFunctions.h"
#include "PictureLoader.h"

#include "api/ControllerList.h"

namespace AxoData {

AxoDataSource::AxoDataSource() {
    _KRA_Error record = LibraryKraFunctions().initialize();
    if (record.status != ZUL_STATUS_SUCCESS) {
        // Nothing outside the library can release the texts: the record is
        // thrown with its status, type and code.
        CleanupKraError(&record);
        // Throws a copy whose text pointers are already null, so the catcher has nothing to free.
        throw record;
    }
    CleanupKraError(&record);
}

bool AxoDataSource::Load(std::map<std::int32_t, Object>& result) {
    return PictureLoader(LibraryKraFunctions()).Load(result);
}

bool AxoDataSource::Update(std::map<std::int32_t, Object>& result) {
    return PictureLoader(LibraryKraFunctions()).Update(result);
}

void AxoDataSource::Close() {
    DiscardKraCall(LibraryKraFunctions().finalize);
}

void AxoDataSource::Refresh() {
    DiscardKraCall(LibraryKraFunctions().initialize);
}

void AxoDataSource::GetSupportedControllerDeviceIds(std::vector<std::uint32_t>& ids) {
    ids.clear();
    for (const ControllerListEntry& entry : ControllerList) {
        // A device identifier of 0 ends the table, and entries after it are not reported.
        if (entry.deviceId == 0) {
            break;
        }
        ids.push_back(entry.deviceId);
    }
}

} // namespace AxoData
