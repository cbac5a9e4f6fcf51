// The application's interface to the library: it loads and updates the picture
// of the machine's RAID storage as a dictionary of records keyed by handle, and
// starts and ends the library's life. It keeps no state of its own; all of it
// lives in the C API.
#pragma once

#include "ResultDictionary.h"

#include "errors/KraErrorRecord.h"
#include "platform/Export.h"

#include <cstdint>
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
    // Finalises the C API: until Refresh, every call that needs it fails.
    void Close();
    // Initialises the C API again.
    void Refresh();

    // The PCI device identifiers of the supported controllers, in table order.
    // Needs no initialisation.
    static void GetSupportedControllerDeviceIds(std::vector<std::uint32_t>& ids);
};

} // namespace AxoData
