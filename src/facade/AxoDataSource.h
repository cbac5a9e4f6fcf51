// The application's interface to the library: it loads and updates the picture
// of the machine's RAID storage as a dictionary of records keyed by handle, runs
// the named actions that change it (ActionParameters.h), and starts and ends the
// library's life.
//
// A data source keeps no state of its own: the library's state (its
// initialisation, sessions and handles) belongs to the process and is shared by
// every data source in it. Destroying a data source ends nothing.
//
// Threads: every member may be called from several threads at once, on one data
// source or on several. The library serialises what they share (sessions,
// handles, hardware discovery, one action at a time on a controller); each call
// works on the dictionaries it is given, which no other thread may use until it
// returns. The records of a result are the caller's: the library does not touch
// them once the call has returned.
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
    // Initialises the library, or finds it initialised. A failing status is
    // thrown as its _KRA_Error record (KraErrorRecord.h), whose texts the library
    // has already released.
    AxoDataSource();

    // The whole picture, in a new dictionary. True when nothing failed; a failure
    // leaves out what it concerns and the rest still arrives. Each value is a
    // std::shared_ptr to a record:
    //   key -1 (SystemInfoKey)         managed_SystemInfo
    //   key -2 (StorageFilterInfoKey)  managed_StorageFilterInfo
    //   key 0 (ErrorListKey)           ErrorList (std::shared_ptr<ErrorList>), only when something failed
    //   any other key, a handle (KeyOfHandle; one of 2^31 or more is negative):
    //     managed_ControllerInfo, managed_ArrayInfo, managed_EndDeviceInfo,
    //     managed_PortInfo, managed_PhyInfo, managed_RaidInfo (with its
    //     raidLevelInfo) or managed_VolumeInfo
    // The key does not tell the kind: ask the value's type(), or
    // std::any_cast<std::shared_ptr<managed_VolumeInfo>>(&value), which is null
    // for another kind. The record's own handle field (controllerHandle,
    // arrayHandle, endDeviceHandle, portHandle, phyHandle, raidHandle,
    // volumeHandle) holds its key; two disks of one serial number share a handle,
    // and the first one's record is kept.
    //
    // Every call discovers the hardware anew. An object keeps its handle from
    // call to call while the library stays initialised. A disk's handle follows
    // its serial number and a volume's its name: a renamed volume comes back under
    // a new handle, and its old handle names nothing.
    bool Load(std::map<std::int32_t, Object>& result);
    // As Load, without keys -1 and -2.
    bool Update(std::map<std::int32_t, Object>& result);
    // Runs the action that the parameter "name" names, with the other entries as
    // its parameters (ActionParameters.h lists every action, its keys and the type
    // each must be boxed as). The result gets only key 0, the errors; an action's
    // answers are written into the parameters. True when nothing failed. A value
    // boxed as another type than its key's throws std::bad_any_cast, parameters
    // without "name" std::out_of_range; nothing runs then and the result is empty.
    bool Action(std::map<std::u16string, Object>& parameters, std::map<std::int32_t, Object>& result);
    // Finalises the library for the whole process, for every data source: its
    // sessions end and its handles are forgotten. Until Refresh (or a new data
    // source) every Load, Update and Action that needs the library fails; Load
    // still delivers the system info. Handles are then numbered from 1 again, so
    // a handle read before the Close names nothing or another object.
    void Close();
    // Initialises the library again, for every data source of the process; it
    // does nothing while the library is initialised.
    void Refresh();

    // The PCI device identifiers of the supported controllers, in table order.
    // Needs no initialisation.
    static void GetSupportedControllerDeviceIds(std::vector<std::uint32_t>& ids);

    // The current SCSI address of a disk by the legacy one that its
    // managed_EndDeviceInfo carries, as the latest Load or Update entered it: the
    // controller ordinal, bus, target or lun. An address never entered reads as 0
    // and is entered as all zeros. The entries outlive Close and Refresh.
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
