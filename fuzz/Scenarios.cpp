// The scenarios of the fuzz targets: every reply family of the driver
// requests and the management requests, the discovery path, the picture
// that the C API reads from a session and the replies only actions read.
#include "FuzzInput.h"
#include "FuzzRun.h"

#include "Middleware/DeviceBuilder.h"
#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"
#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraSystemQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/KraWriteCachePolicy.h"
#include "api/actions/ArrayActions.h"
#include "api/actions/DiskActions.h"
#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "ioctl/CIoctlDiskUpdateProperties.h"
#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpIdentify.h"
#include "ioctl/CIoctlMpPci.h"
#include "ioctl/CIoctlMpPortDeviceMap.h"
#include "ioctl/CIoctlMpUnlock.h"
#include "ioctl/CIoctlNvmeLinkCapabilities.h"
#include "ioctl/CIoctlRaidArrayDiskGroup.h"
#include "ioctl/CIoctlRaidArrayGroup.h"
#include "ioctl/CIoctlRaidCfgGroup.h"
#include "ioctl/CIoctlRaidCfgSetters.h"
#include "ioctl/CIoctlRaidDeviceCfg.h"
#include "ioctl/CIoctlRaidDeviceCfgSetters.h"
#include "ioctl/CIoctlRaidDeviceInfo.h"
#include "ioctl/CIoctlRaidDeviceRefreshPartitionInfoGroup.h"
#include "ioctl/CIoctlRaidDiskGroup.h"
#include "ioctl/CIoctlRaidDiskSetters.h"
#include "ioctl/CIoctlRaidGetVersion.h"
#include "ioctl/CIoctlRaidNewVolumeGroup.h"
#include "ioctl/CIoctlRaidNewVolumeGroup_SetGroup.h"
#include "ioctl/CIoctlRaidVolumeGroup.h"
#include "ioctl/CIoctlRaidVolume_SetAction.h"
#include "ioctl/CIoctlSupportedDictionaries.h"
#include "locator/CDeviceLocatorControllerDictionary.h"
#include "locator/DeviceLocator.h"
#include "locator/DeviceLocatorTable.h"
#include "platform/Memory.h"
#include "platform/SetupDevices.h"
#include "platform/TextConversion.h"
#include "sim/MiniportDriver.h"
#include "sim/PhysicalDriveDriver.h"
#include "sim/Presets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Fuzz {
namespace {

// Sends the request, reads it through its getters (which may throw the reply's
// error by value) and verifies it again.
template <typename Request, typename Reader> void exercise(Request& request, Reader read) {
    // Invoke and Verify stand outside the try, and RunInput catches nothing, so an exception from
    // either ends the run as a crash. Only the getters are allowed to throw the reply's error.
    request.Invoke();
    try {
        // The readers chain their getters with commas, which run left to right: the first one that
        // throws skips the rest of its chain, and Verify still follows.
        read(request);
    } catch (const CConsolidatedError&) {
    }
    request.Verify();
}

// For requests with no value to read. The forwarding reference takes a temporary as well as a
// named request such as rename, which had to be given its value first.
template <typename Request> void send(Request&& request) {
    request.Invoke();
    request.Verify();
}

// Each device request takes the next reply record of the input, so adding, removing or moving a
// request here changes which request the records of an existing corpus answer. The same holds for
// the other scenarios.
void raidConfiguration(const Session& session) {
    // The mode is a global that the request classes share, so it is set before the first request
    // is built. Only bit 0 counts: options 0x01 and 0x03 both give true, 0x02 gives false.
    directRaidIoctlMode.store((session.options & OptionLegacyForm) != 0);
    HANDLE device = session.device;
    // Scratch space for all text getters below; its content is never looked at. The lengths passed
    // explicitly, 17 and 21, stay under 64, and a getter that takes no length has to fit its text
    // in here as well.
    char text[64];
    {
        CIoctlRaidCfgGroup group(device);
        exercise(group,
                 [](CIoctlRaidCfgGroup& g) { g.GetRaidConfigData(), g.GetNumDisks(), g.GetErrorNum(); });
    }
    for (DWORD ordinal = 0; ordinal < 2; ++ordinal) {
        CIoctlRaidVolumeGroup volume(device, ordinal);
        exercise(volume, [&](CIoctlRaidVolumeGroup& g) { g.GetSerialNumber(text, 17), g.GetSizeInMB(); });
        CIoctlRaidDeviceInfo info(device, ordinal);
        exercise(info, [](CIoctlRaidDeviceInfo& g) { g.GetRaidDeviceInfoData(), g.IsSystemVolume(); });
        CIoctlRaidDeviceCfg config(device, ordinal);
        exercise(config, [&](CIoctlRaidDeviceCfg& g) {
            g.GetDeviceSerialNumber(text), g.GetJournalingDriveSerial(text), g.GetCacheMode();
        });
    }
    // The same disk is asked for with both data lengths, so the getters run on a reply of the
    // short layout as well as on the long one.
    for (DWORD length : {CIoctlRaidDiskGroup::DATA_LENGTH, CIoctlRaidDiskGroup::SHORT_DATA_LENGTH}) {
        CIoctlRaidDiskGroup disk(device, 0, length);
        exercise(disk, [&](CIoctlRaidDiskGroup& g) {
            g.GetSerialNumber(text, 21), g.GetModelNumber(text), g.GetFirmwareRevision(text),
                g.GetText16(text), g.GetTotalBlocks(), g.IsVekConnected();
        });
    }
    {
        CIoctlRaidNewVolumeGroup group(device);
        exercise(group, [&](CIoctlRaidNewVolumeGroup& g) { g.GetSerialNumber(text, 17), g.GetSizeInMB(); });
        CIoctlRaidArrayGroup array(device, 0);
        exercise(array, [](CIoctlRaidArrayGroup& g) { g.GetRaidArrayData(), g.GetTotalMB(); });
        CIoctlRaidArrayDiskGroup member(device, 0, 0);
        exercise(member,
                 [&](CIoctlRaidArrayDiskGroup& g) { g.GetRaidArrayDiskData(), g.GetSerialNumber(text); });
        CIoctlRaidDeviceRefreshPartitionInfoGroup refresh(device);
        send(refresh);
    }
    send(CIoctlRaidCfg_ClearErrorNum(device));
    send(CIoctlRaidCfg_SetDiskIndex(device, 1));
    send(CIoctlRaidCfg_SetTrigger(device, 2));
    send(CIoctlRaidCfg_SetArrayIndex(device, 0));
    send(CIoctlRaidCfg_SetReadPatrol(device, 1));
    send(CIoctlRaidCfg_SetROHI(device, 1));
    // In a fuzz run the two policies read back come from the reply records, not from the values
    // that the setters above have sent, so they need not match.
    CIoctlRaidCfg_GetPatrolPolicy patrol(device);
    exercise(patrol, [](CIoctlRaidCfg_GetPatrolPolicy& g) { g.GetValue(); });
    CIoctlRaidCfg_GetROHIPolicy rohi(device);
    exercise(rohi, [](CIoctlRaidCfg_GetROHIPolicy& g) { g.GetValue(); });
    send(CIoctlRaidDisk_SetCheckbox(device, 0, 1));
    send(CIoctlRaidDisk_SetJdCheckbox(device, 0, 1));
    send(CIoctlRaidDisk_MarkAsSystem(device, 0, 1));
    send(CIoctlRaidDisk_SetAction(device, 0, 5));
    send(CIoctlRaidVolume_SetAction(device, 0, 2));
    send(CIoctlRaidDeviceCfg_SetAction(device, 0, 1));
    CIoctlRaidDeviceCfg_SetSerialNumber rename(device, 0);
    // The value has to be in place before send invokes the request. 11 is the length of the text
    // without its terminator.
    rename.ValueToSet("Volume_0001", 11);
    send(rename);
    send(CIoctlRaidNewVolumeGroup_SetGroup(device));
}

void miniport(const Session& session) {
    directRaidIoctlMode.store((session.options & OptionLegacyForm) != 0);
    HANDLE device = session.device;
    CIoctlMpGetAhciInfo ahci(device);
    exercise(ahci, [](CIoctlMpGetAhciInfo& r) { r.GetAhciInfo(); });
    for (UCHAR port = 0; port < 2; ++port) {
        CIoctlMpSpeed speed(device, port);
        exercise(speed, [](CIoctlMpSpeed& r) { r.GetSpeed(); });
        CIoctlMpGetPortCapabilities capabilities(device, port);
        exercise(capabilities, [](CIoctlMpGetPortCapabilities& r) { r.GetPortCapabilities(); });
        CIoctlMpGetPortDeviceMap map(device, port);
        exercise(map, [](CIoctlMpGetPortDeviceMap& r) { r.GetPortDeviceMap(); });
        // The port goes into the upper 16 bits: port 0 gives 0, port 1 gives 0x00010000.
        CIoctlMpIdentify identify(device, static_cast<DWORD>(port) << 16);
        exercise(identify, [](CIoctlMpIdentify& r) { r.GetIdentifyData(), r.GetSerialNumber(); });
    }
    for (USHORT offset : {USHORT{0}, USHORT{0x2C}}) {
        CIoctlMpReadPci pci(device, offset);
        exercise(pci, [](CIoctlMpReadPci& r) { r.GetPCIRegister(); });
    }
    CIoctlMpDiskUnlock unlock(device, 0, 4u << 16);
    const char password[32] = "fuzz-password";
    // sizeof passes the whole array and not just the text: 13 characters followed by 19 zero
    // bytes, 32 in all.
    unlock.ValueToSet(password, sizeof password);
    exercise(unlock, [](CIoctlMpDiskUnlock& r) { r.GetUnlockStatus(); });
    for (DWORD kind : {DWORD{1}, DWORD{2}}) {
        CIoctlRaidGetVersion version(device, kind);
        exercise(version, [](CIoctlRaidGetVersion& r) { r.GetRaidVer(); });
    }
    GetNVMeLinkCapabilities link(device, 0);
    exercise(link, [](GetNVMeLinkCapabilities& r) { r.GetLinkCapabilities(); });
    send(CIoctlDiskUpdateProperties(device));
}

// The dictionaries of both interfaces as the model reads them (supported, fields,
// then the values of every field of every instance), then the locator's kind test.
void dictionaries(const Session& session) {
    HANDLE device = session.device;
    for (bool raid : {true, false}) {
        CIoctlSupportedDictionaries supported(device, raid);
        supported.Invoke();
        DWORD mask = 0;
        DWORD maxFields = 0;
        // Without a mask and a field count there is nothing to ask for on this interface, so an
        // error here moves on to the other one.
        try {
            mask = supported.GetSupportedMask();
            maxFields = supported.GetMaxFieldCount();
        } catch (const CConsolidatedError&) {
            continue;
        }
        // Each value is one bit of the mask: a mask of 5 leads to requests for dictionaries 1 and
        // 4 and skips 2 and 8. Bits above 8 are ignored.
        for (DWORD dictionary : {DWORD{1}, DWORD{2}, DWORD{4}, DWORD{8}}) {
            if ((mask & dictionary) == 0) {
                continue;
            }
            CIoctlDictionaryFields fields(device, raid, dictionary, maxFields);
            fields.Invoke();
            // This try is for the getters of fields; errors from the getters of values are already
            // caught in exercise. Either way the loop goes on with the next dictionary.
            try {
                DWORD fieldCount = fields.GetFieldCount();
                DWORD instances = fields.GetInstanceCount();
                // A raw pointer obtained from fields, which stays in scope until values has been
                // invoked, read and verified.
                const DictionaryFieldDescriptor* descriptors = fields.GetDictionaryFieldsDataBuffer();
                DWORD valueBytes = 0;
                for (DWORD index = 0; index < fieldCount; ++index) {
                    // Adds up the size of one instance only, as the number of instances is passed
                    // separately: fields of 4, 4 and 8 bytes give 16, whatever the instance count.
                    valueBytes += DictionaryFieldTable::ValueSize(descriptors[index].sizeCode);
                }
                CIoctlDictionaryValues values(device, raid, dictionary, instances, fieldCount, valueBytes);
                values.setDictionaryFields(descriptors);
                exercise(values, [](CIoctlDictionaryValues& r) { r.GetValues(), r.GetInstanceCount(); });
            } catch (const CConsolidatedError&) {
            }
        }
    }
    CDeviceLocatorControllerDictionary kindTest(device);
    CConsolidatedError error;
    // A failure comes back through the error argument and is not looked at, nor is the type
    // returned below: what matters is that both calls get through any reply.
    kindTest.Invoke(error);
    DeviceLocator::GetControllerType(device);
}

// Reads every controller's drives into the object's drive map.
void readDrives(ZUL::StorageManagement& management) {
    for (const auto& [identifier, controller] : management.GetControllers().ByIdentifier()) {
        // The try is inside the loop, so a controller whose drives cannot be read does not keep
        // the next ones from being read.
        try {
            management.RefreshDriveMap(*controller, management.GetDriveMap());
        } catch (const ZUL::VyreException&) {
        }
    }
}

void management(const Session& session) {
    ZUL::WideString path = Platform::NarrowToWide(session.path);
    // A second handle on the device, apart from session.device, which the caller opened and closes
    // itself.
    HANDLE opened = Platform::CreateFile2(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return;
    }
    // The handle passes to this object, which has to close it by the time the scenario returns:
    // RunInput counts the open handles right after and aborts on one too many.
    auto device = std::make_shared<ZUL::ZulControllerHandle>(opened, std::make_unique<ZUL::Device>(path));
    ZUL::StorageManagement storage;
    // Each step has a try of its own, so the later ones still run, on whatever the storage object
    // holds by then, after an earlier one has failed.
    try {
        storage.GetControllerIdentifiers(device.get());
    } catch (const ZUL::VyreException&) {
    }
    try {
        storage.GetDriveIdentifiers(device.get());
    } catch (const ZUL::VyreException&) {
    }
    try {
        // The loops below walk the controllers that this call leaves in the storage object; if
        // there are none, they do nothing.
        storage.SetAllControllersInfo(ZUL::DeviceHandles{device}, storage.GetControllers());
    } catch (const ZUL::VyreException&) {
    }
    readDrives(storage);
    for (const auto& [identifier, controller] : storage.GetControllers().ByIdentifier()) {
        // With no drive known, the controller's own identifier stands in for a drive's, so the
        // query is still made, with an identifier the empty drive map does not hold.
        ZUL::_zul_guid drive =
            storage.GetDriveMap().empty() ? identifier : storage.GetDriveMap().begin()->first;
        try {
            storage.GetSingleDriveInfo(*controller, drive);
        } catch (const ZUL::VyreException&) {
        }
    }
}

// The discovery path: the device table with every device's controller
// dictionary, the controller devices, UpdateControllers and every controller's drives.
void discovery(const Session&) {
    // The table must be filled before its entries are asked for. Its entries keep their handles
    // open after the scenario, which is why RunInput expects exactly as many open handles as there
    // are entries.
    DeviceLocator::Enumerate();
    for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
        DeviceLocator::GetEntryType(DeviceLocator::GetEntry(index));
    }
    try {
        // The builder exists only inside the try, so it is destroyed, whether or not OpenHandles
        // throws, before the storage object starts its own pass over the devices.
        ZUL::ControllerDeviceBuilder builder(false);
        builder.OpenHandles();
    } catch (const ZUL::VyreException&) {
    }
    ZUL::StorageManagement storage;
    try {
        storage.UpdateControllers(storage.GetControllers());
    } catch (const ZUL::VyreException&) {
    }
    readDrives(storage);
}

// Runs one C API call as the facade does: an exception that the call lets
// through is caught, a returned record's texts are released. True when the
// call returned a success.
template <typename Call> bool kra(Call call) {
    // An exception counts as a failed call. The watchdog's finding is not hidden by this, because
    // it aborts the process and does not throw.
    try {
        _KRA_Error record = call();
        // The outcome is taken before the cleanup, which gets the record by address and may change
        // it.
        bool succeeded = record.errorType == 0;
        CleanupKraError(&record);
        return succeeded;
    } catch (...) {
        return false;
    }
}

// A handle list asked first with no room (the failure reports the number the
// complete list needs), then with that room.
std::vector<DWORD> handleList(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session) {
    constexpr DWORD mostHandles = 1u << 16;
    DWORD count = 0;
    DWORD none = 0;
    // The result is dropped because this call is expected to fail; only the number it leaves in
    // count is of use, and count stays 0 if nothing is written.
    kra([&] { return function(session, &none, &count); });
    // The reported number is cut to 65536 so that a huge one cannot exhaust memory. The extra
    // element keeps the list from being empty, so data() is a usable pointer even for a count of
    // 0. A count of 5 gives room for 6.
    std::vector<DWORD> handles(std::min(count, mostHandles) + 1);
    // count works in both directions: it goes in as the room available and comes back as the
    // number of handles written.
    count = static_cast<DWORD>(handles.size());
    bool listed = kra([&] { return function(session, handles.data(), &count); });
    // The minimum keeps resize from growing the list with zero handles should count come back
    // larger than the room. A failed call gives an empty list, which makes the callers' loops do
    // nothing.
    handles.resize(listed ? std::min<std::size_t>(count, handles.size()) : 0);
    return handles;
}

// Every info query of the session: each handle of each list, each RAID level
// of each RAID info, then the queries that take no session.
void queryPicture(DWORD session) {
    // The returned list lives until the loop ends, so each list is fetched once and the queries in
    // the loop body do not affect it.
    for (DWORD handle : handleList(KraGetControllerHandles, session)) {
        _KRA_ControllerInfo info;
        kra([&] { return KraGetControllerInfo(session, handle, &info); });
    }
    static const _KRA_RaidLevel levels[] = {Raid0, Raid1, Raid10, Raid5, Raid6, RaidMebo, Raid1E, RaidSDR0};
    for (DWORD handle : handleList(KraGetRaidInfoHandles, session)) {
        _KRA_RaidInfo info;
        kra([&] { return KraGetRaidInfo(session, handle, &info); });
        // All eight levels are asked for, whatever the RAID info itself says, so a call may well
        // fail; kra releases its record and the loop goes on.
        for (_KRA_RaidLevel level : levels) {
            _KRA_RaidLevelInfo levelInfo;
            kra([&] { return KraGetRaidLevelInfo(session, handle, level, &levelInfo); });
        }
    }
    for (DWORD handle : handleList(KraGetPortHandles, session)) {
        _KRA_PortInfo info;
        kra([&] { return KraGetPortInfo(session, handle, &info); });
    }
    for (DWORD handle : handleList(KraGetPhyHandles, session)) {
        _KRA_PhyInfo info;
        kra([&] { return KraGetPhyInfo(session, handle, &info); });
    }
    for (DWORD handle : handleList(KraGetArrayHandles, session)) {
        _KRA_ArrayInfo info;
        kra([&] { return KraGetArrayInfo(session, handle, &info); });
    }
    for (DWORD handle : handleList(KraGetVolumeHandles, session)) {
        _KRA_VolumeInfo info;
        kra([&] { return KraGetVolumeInfo(session, handle, &info); });
    }
    for (DWORD handle : handleList(KraGetEndDeviceHandles, session)) {
        _KRA_EndDeviceInfo info;
        kra([&] { return KraGetEndDeviceInfo(session, handle, &info); });
    }
    _KRA_SystemInfo system{};
    kra([&] { return KraGetSystemInfo(&system); });
    _KRA_StorageFilterInfo filter;
    kra([&] { return KraGetStorageFilterInfo(&filter); });
}

// The picture through the C API over the fuzzed device tree: initialise, open
// a session (its population reads every device), query everything, close.
void picture(const Session&) {
    kra([] { return KraInitialize(); });
    DWORD session = 0;
    // Only a session that was opened is queried and closed. KraFinalize below runs in every case,
    // since kra lets no exception out that could skip it.
    if (kra([&] { return KraSessionOpen(&session); })) {
        queryPicture(session);
        kra([&] { return KraSessionClose(session); });
    }
    kra([] { return KraFinalize(); });
}

// The actions on the action server, each on a session of its own as the C API
// runs them: the write cache of every array switched to the other policy (the
// change reads the cache record of the volume's drive), and every locked disk
// unlocked with its user password (the driver's unlock status decides).
void actions(const Session&) {
    kra([] { return KraInitialize(); });
    DWORD session = 0;
    if (kra([&] { return KraSessionOpen(&session); })) {
        // The array handles are collected before the first change, so the loop works on its own
        // copy while the actions run.
        for (DWORD array : handleList(KraGetArrayHandles, session)) {
            _KRA_ArrayInfo info;
            if (kra([&] { return KraGetArrayInfo(session, array, &info); })) {
                // A reported policy of on gives 0, and every other value gives 1, so the request
                // asks for a change and not for the state the array already reports.
                DWORD enable = info.writeCachePolicy == KraWriteCachePolicyOn ? 0 : 1;
                kra([&] { return KraArraySetWriteCacheState(array, enable); });
            }
        }
        for (DWORD disk : handleList(KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info;
            // The state is read only after the query has succeeded; before that, info is
            // uninitialised.
            if (kra([&] { return KraGetEndDeviceInfo(session, disk, &info); }) &&
                info.kraDiskState == KraDiskStateLocked) {
                _ZUL_DiskUnlockInfo unlock{};
                // Cuts the text to the field if need be and always terminates it; the rest of the
                // structure was zeroed above.
                std::snprintf(unlock.password, sizeof unlock.password, "%s",
                              Sim::Presets::LOCKED_DISK_USER_PASSWORD);
                unlock.IsUserLevelPassword = 1;
                kra([&] { return KraDiskUnlock(disk, &unlock); });
                // Reached after a failed unlock too, because kra turns exceptions into a result,
                // so the local copy of the password is wiped on every path.
                Platform::SecureWipe(unlock.password, sizeof unlock.password);
            }
        }
        kra([&] { return KraSessionClose(session); });
    }
    kra([] { return KraFinalize(); });
}

} // namespace

// RunInput and the seed recorder both use this list, and they have to agree: a kind recorded but
// not answered from the input, or the reverse, would shift every later reply record. Changing it
// therefore calls for new action seeds.
const std::vector<std::string>& ActionReplyKinds() {
    static const std::vector<std::string> kinds = {Sim::PhysicalDriveKinds::GET_CACHE,
                                                   Sim::MiniportKinds::UNLOCK};
    return kinds;
}

std::vector<std::string> BuildActionServer(Sim::SimMachine& machine) {
    // Without the free disks: they only add more of the same requests to every discovery.
    Sim::Presets::MixedServer server =
        Sim::Presets::BuildMixedServer(machine, Sim::Presets::MixedServerOptions{.freeDisks = false});
    machine.KeepLog(false);
    std::vector<std::string> paths = {server.spanning.path, server.sata.path, server.nvme.path};
    // Drives are taken by number from 0 up to the first one missing, so a gap in the numbering
    // would end the list early. Two drives give three controller paths and four drive paths, seven
    // in all.
    for (unsigned number = 0;; ++number) {
        std::shared_ptr<Sim::PhysicalDrive> drive = Sim::Presets::PhysicalDriveOf(machine, number);
        if (drive == nullptr) {
            return paths;
        }
        paths.push_back(drive->Path());
        // A drive is reachable under two paths. Both are listed because RunInput puts its
        // answering device in front of each path separately and counts open handles path by path.
        paths.push_back(drive->InterfacePath());
    }
}

// The names are also the values of AXO_FUZZ_SCENARIO and the names of the seed folders, so a
// renamed scenario needs both to follow.
const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"raid_config", &raidConfiguration, ScenarioMachine::OneDevice},
        {"miniport", &miniport, ScenarioMachine::OneDevice},
        {"dictionary", &dictionaries, ScenarioMachine::OneDevice},
        {"management", &management, ScenarioMachine::OneDevice},
        {"discovery", &discovery, ScenarioMachine::DeviceTree},
        {"picture", &picture, ScenarioMachine::DeviceTree},
        {"actions", &actions, ScenarioMachine::ActionServer},
    };
    return scenarios;
}

// The comparison is by content and exact, including case. The pointer refers to an element of the
// static list, which never changes once built, so a caller may keep it for the life of the
// process, as the libFuzzer entry does.
const Scenario* FindScenario(const std::string& name) {
    for (const Scenario& scenario : Scenarios()) {
        if (name == scenario.name) {
            return &scenario;
        }
    }
    return nullptr;
}

} // namespace Fuzz
