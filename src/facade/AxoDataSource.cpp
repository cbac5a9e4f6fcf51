#include "AxoDataSource.h"

#include "DataSourceActions.h"
#include "KraCallGuard.h"
#include "KraFunctions.h"
#include "PictureLoader.h"

#include "Middleware/Drive.h"
#include "api/ControllerList.h"
#include "api/ZulAddress.h"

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

bool AxoDataSource::Action(std::map<std::u16string, Object>& parameters,
                           std::map<std::int32_t, Object>& result) {
    return DataSourceActions(LibraryKraFunctions()).Action(parameters, result);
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

std::uint8_t AxoDataSource::GetEndDeviceScsiHost(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                                 std::uint8_t lun) {
    return _ZUL_ScsiAddress::getNewScsiAddressFromLegacy(host, bus, target, lun).host;
}

std::uint8_t AxoDataSource::GetEndDeviceScsiBus(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                                std::uint8_t lun) {
    return _ZUL_ScsiAddress::getNewScsiAddressFromLegacy(host, bus, target, lun).GetBus();
}

std::uint8_t AxoDataSource::GetEndDeviceScsiTarget(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                                   std::uint8_t lun) {
    return _ZUL_ScsiAddress::getNewScsiAddressFromLegacy(host, bus, target, lun).GetTarget();
}

std::uint8_t AxoDataSource::GetEndDeviceScsiLun(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                                std::uint8_t lun) {
    return _ZUL_ScsiAddress::getNewScsiAddressFromLegacy(host, bus, target, lun).GetLun();
}

} // namespace AxoData
