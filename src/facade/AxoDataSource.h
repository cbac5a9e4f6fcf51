// The application's interface to the library: it loads and updates the picture
// of the machine's RAID storage as a dictionary of records keyed by handle, runs
// the named actions that change it, and starts and ends the library's life. It keeps no state of its own; all
// of it lives in the C API.
#pragma once

#include "ResultDictionary.h"

#include "errors/KraErrorRecord.h"
#include "platform/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AxoData {

class AXO_EXPORT AxoDataSource {
public:
    // Initialises the C API; a failing status is thrown as its _KRA_Error record.
    AxoDataSource();

    // The whole picture: every controller, array, end device, port, phy, RAID
    // info (with its RAID levels) and volume under its handle, the system info
    // under key -1, the storage-filter info under key -2 and, when anything
    // failed, the list of AxoError under key 0. True when nothing failed.
    bool Load(std::map<std::int32_t, Object>& result);
    // As Load, without the system info and the storage-filter info.
    bool Update(std::map<std::int32_t, Object>& result);
    // Runs the action that "name" names with the other entries as its
    // parameters; the errors go under key 0 of the result, which holds nothing
    // else. "CanExpandVolume" and "DiskUnlock" write their answers ("CanExpand",
    // "status") into the parameters. True when nothing failed. A value boxed as
    // another type than its key's throws std::bad_any_cast, a dictionary without
    // "name" std::out_of_range; nothing runs then.
    bool Action(std::map<std::u16string, Object>& parameters, std::map<std::int32_t, Object>& result);
    // Finalises the C API: until Refresh, every call that needs it fails.
    void Close();
    // Initialises the C API again.
    void Refresh();

    // The PCI device identifiers of the supported controllers, in table order.
    // Needs no initialisation.
    static void GetSupportedControllerDeviceIds(std::vector<std::uint32_t>& ids);

    // The current SCSI address of a disk by its legacy one, as the end-device
    // query entered it: the controller ordinal, bus, target or lun. An address
    // never entered reads as 0 and is entered as all zeros.
    static std::uint8_t GetEndDeviceScsiHost(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                             std::uint8_t lun);
    static std::uint8_t GetEndDeviceScsiBus(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                            std::uint8_t lun);
    static std::uint8_t GetEndDeviceScsiTarget(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                               std::uint8_t lun);
    static std::uint8_t GetEndDeviceScsiLun(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                            std::uint8_t lun);
};

} // namespace AxoData
