// AxoDataSource on the simulated machine: the picture of the mixed server, record
// by record as the C API reports each handle, the library's life through Close
// and Refresh, the large machine, and every request of a Load failed in turn.
#include "RecordFields.h"

#include "facade/AxoDataSource.h"
#include "facade/KraFunctions.h"
#include "facade/ManagedConversions.h"
#include "facade/PictureLoader.h"

#include "api/ControllerList.h"
#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraSystemQueries.h"
#include "api/KraVolumeQueries.h"
#include "model/ModelTestMachine.h"
#include "platform/ProcessState.h"
#include "sim/AtaIdentify.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace AxoData;
using CE = CConsolidatedError;

// The reference points into the list that the dictionary's shared pointer owns, so it holds only
// while the dictionary keeps that entry; use it before the same dictionary goes into another Load
// or Update. Without an entry, it is the static empty list, which makes a missing key and an empty
// list look alike to the callers.
const ErrorList& errorsOf(const ResultDictionary& result) {
    static const ErrorList none;
    auto entry = result.find(ErrorListKey);
    return entry == result.end() ? none : *std::any_cast<std::shared_ptr<ErrorList>>(entry->second);
}

std::string errorText(const ResultDictionary& result) {
    std::string text;
    for (const auto& error : errorsOf(result)) {
        text += RecordFields::Text(error->ErrorMessage) + " / " +
                RecordFields::Text(error->DebugInformation) + "\n";
    }
    return text;
}

// The pointer form of any_cast gives null on another type instead of throwing, so this serves as
// the type test as well as the access. The held type must match exactly, since std::any does not
// convert between pointer types.
template <typename Record> std::shared_ptr<Record> as(const Object& object) {
    auto* record = std::any_cast<std::shared_ptr<Record>>(&object);
    return record == nullptr ? nullptr : *record;
}

// What the C API reports, in a session of its own: the handles of each kind and,
// for a handle, its record converted, as its fields' text.
class CApiView {
public:
    // The tests build this after an AxoDataSource, whose constructor initialises the library the
    // session needs. EXPECT is used because googletest's ASSERT macros cannot leave a constructor.
    CApiView() { EXPECT_EQ(takeStatus(KraSessionOpen(&session)), 0u); }
    ~CApiView() { takeStatus(KraSessionClose(session)); }

    using List = _KRA_Error (*)(DWORD, DWORD*, DWORD*);
    // The count goes in as the room in the buffer, 1024, and comes back as the number of handles,
    // to which the vector is then cut. A machine with more handles of one kind than that needs a
    // larger buffer here.
    std::vector<DWORD> Handles(List list) const {
        std::vector<DWORD> handles(1024);
        DWORD count = static_cast<DWORD>(handles.size());
        EXPECT_EQ(takeStatus(list(session, handles.data(), &count)), 0u);
        handles.resize(count);
        return handles;
    }

    // Native is zeroed first, so a field the query leaves alone reads as 0 and not as stack
    // contents, and two texts of one record can be compared. The overload of ToManaged is chosen
    // by Native.
    template <typename Native, typename Record>
    std::string Describe(_KRA_Error (*info)(DWORD, DWORD, Native*), DWORD handle) const {
        Native native{};
        EXPECT_EQ(takeStatus(info(session, handle, &native)), 0u) << handle;
        return RecordFields::Describe<Record>(*ToManaged(native));
    }

    std::string DescribeRaidInfo(DWORD handle) const {
        _KRA_RaidInfo native{};
        EXPECT_EQ(takeStatus(KraGetRaidInfo(session, handle, &native)), 0u);
        std::shared_ptr<managed_RaidInfo> raidInfo = ToManaged(native);
        for (managed_RaidLevel level : RaidLevelsAscending()) {
            if (level == managed_RaidLevel::RaidUnknown) {
                continue;
            }
            _KRA_RaidLevelInfo levelInfo{};
            EXPECT_EQ(takeStatus(KraGetRaidLevelInfo(
                          session, handle, static_cast<_KRA_RaidLevel>(static_cast<std::uint32_t>(level)),
                          &levelInfo)),
                      0u);
            if (auto managed = ToManaged(levelInfo)) {
                managed->raidLevel = level;
                raidInfo->raidLevelInfo[level] = managed;
            }
        }
        return RecordFields::Describe(*raidInfo);
    }

private:
    // Releases the record's texts and reduces it to a number. Type 0 counts as success even with a
    // status other than 0, the same rule that KraCallGuardTest checks for a not-supported answer.
    // Type and status are read after the cleanup, so CleanupKraError has to leave both in place.
    // The callers pass temporaries, so no second copy of the record is left to be cleaned.
    static std::uint32_t takeStatus(_KRA_Error record) {
        CleanupKraError(&record);
        return record.errorType == 0 ? 0u : record.status;
    }

    DWORD session = 0;
};

class DataSourceTest : public testing::Test {
protected:
    DataSourceTest() : scoped(machine) {}

    // Every record of the picture is the one the C API reports for its handle, and
    // every handle of every kind is in the picture.
    void expectPictureOfCApi(const ResultDictionary& result) { checkAgainstCApi(result, true); }
    // Every record of the picture is the one the C API reports for its handle.
    void expectRecordsOfCApi(const ResultDictionary& result) { checkAgainstCApi(result, false); }

    void checkAgainstCApi(const ResultDictionary& result, bool whole) {
        CApiView api;
        std::set<std::int32_t> expectedKeys;
        auto expectKind = [&](CApiView::List list, auto describe) {
            for (DWORD handle : api.Handles(list)) {
                SCOPED_TRACE(handle);
                expectedKeys.insert(KeyOfHandle(handle));
                auto entry = result.find(KeyOfHandle(handle));
                if (entry == result.end()) {
                    EXPECT_FALSE(whole) << "missing";
                    continue;
                }
                describe(handle, entry->second);
            }
        };
        auto same = [&](auto info, auto type) {
            using Record = typename decltype(type)::element_type;
            return [&api, info](DWORD handle, const Object& object) {
                std::shared_ptr<Record> record = as<Record>(object);
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(RecordFields::Describe(*record),
                          (api.Describe<decltype(nativeOf(info)), Record>(info, handle)));
            };
        };
        expectKind(KraGetControllerHandles,
                   same(KraGetControllerInfo, std::shared_ptr<managed_ControllerInfo>()));
        expectKind(KraGetArrayHandles, same(KraGetArrayInfo, std::shared_ptr<managed_ArrayInfo>()));
        expectKind(KraGetEndDeviceHandles,
                   same(KraGetEndDeviceInfo, std::shared_ptr<managed_EndDeviceInfo>()));
        expectKind(KraGetPortHandles, same(KraGetPortInfo, std::shared_ptr<managed_PortInfo>()));
        expectKind(KraGetPhyHandles, same(KraGetPhyInfo, std::shared_ptr<managed_PhyInfo>()));
        expectKind(KraGetVolumeHandles, same(KraGetVolumeInfo, std::shared_ptr<managed_VolumeInfo>()));
        expectKind(KraGetRaidInfoHandles, [&](DWORD handle, const Object& object) {
            std::shared_ptr<managed_RaidInfo> record = as<managed_RaidInfo>(object);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(RecordFields::Describe(*record), api.DescribeRaidInfo(handle));
        });
        for (const auto& entry : result) {
            if (entry.first > 0 || entry.first < StorageFilterInfoKey) {
                EXPECT_EQ(expectedKeys.count(entry.first), 1u) << entry.first;
            }
        }
    }

    // Has no body, since it is named only inside decltype: it turns the type of a query into the
    // type of the record that the query fills.
    template <typename Native> static Native nativeOf(_KRA_Error (*)(DWORD, DWORD, Native*));

    // The order of these two members matters: scoped is constructed from machine, and members are
    // destroyed in reverse, so the machine is still there when scoped ends.
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped;
};

TEST_F(DataSourceTest, TheSupportedControllersAreTheSeventeenOfTheTableWithoutTheLibrary) {
    // The two stale entries show that the list is replaced: a call that appended would leave 19
    // ids, not 17.
    std::vector<std::uint32_t> ids = {1, 2};
    AxoDataSource::GetSupportedControllerDeviceIds(ids);
    ASSERT_EQ(ids.size(), 17u);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        EXPECT_EQ(ids[index], ControllerList[index].deviceId);
        EXPECT_NE(ids[index], 0u);
    }
    // The call is static and made before any AxoDataSource exists; asking for the table must not
    // start the library.
    EXPECT_FALSE(KraIsInitialized());
}

TEST_F(DataSourceTest, ConstructionInitialisesTheLibraryOnceAndAgain) {
    AxoDataSource first;
    EXPECT_TRUE(KraIsInitialized());
    // Built while the first source still lives, so its constructor meets a library that is already
    // initialised.
    AxoDataSource second;
    EXPECT_TRUE(KraIsInitialized());
}

TEST_F(DataSourceTest, TheMixedServerIsLoadedWholeAsTheCApiReportsIt) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
    AxoDataSource source;
    ResultDictionary result;
    ASSERT_TRUE(source.Load(result)) << errorText(result);
    expectPictureOfCApi(result);

    auto system = as<managed_SystemInfo>(result.at(SystemInfoKey));
    ASSERT_NE(system, nullptr);
    _KRA_SystemInfo nativeSystem{};
    _KRA_Error record = KraGetSystemInfo(&nativeSystem);
    CleanupKraError(&record);
    EXPECT_EQ(RecordFields::Describe(*system), RecordFields::Describe(*ToManaged(nativeSystem)));
    EXPECT_EQ(system->maxSessions, 10u);
    ASSERT_NE(as<managed_StorageFilterInfo>(result.at(StorageFilterInfoKey)), nullptr);
    EXPECT_FALSE(as<managed_StorageFilterInfo>(result.at(StorageFilterInfoKey))->isPresent);

    // What the simulated hardware holds.
    std::vector<std::shared_ptr<managed_ControllerInfo>> controllers;
    std::set<std::u16string> volumeNames, serials;
    for (const auto& [key, object] : result) {
        if (auto controller = as<managed_ControllerInfo>(object)) {
            controllers.push_back(controller);
        } else if (auto volume = as<managed_VolumeInfo>(object)) {
            volumeNames.insert(volume->volumeName);
        } else if (auto disk = as<managed_EndDeviceInfo>(object)) {
            std::u16string serial = disk->serialNo;
            while (!serial.empty() && serial.back() == u' ') {
                serial.pop_back();
            }
            serials.insert(serial.substr(serial.find_first_not_of(u' ') == std::u16string::npos
                                             ? serial.size()
                                             : serial.find_first_not_of(u' ')));
        }
    }
    ASSERT_EQ(controllers.size(), 2u); // the NVMe and spanning devices share one controller
    std::set<std::uint16_t> deviceIds;
    for (const auto& controller : controllers) {
        deviceIds.insert(controller->hardwareVer->deviceId);
        EXPECT_TRUE(controller->supportsRaid);
        EXPECT_EQ(as<managed_RaidInfo>(result.at(KeyOfHandle(controller->raidInfoHandle)))->raidHandle,
                  controller->raidInfoHandle);
    }
    EXPECT_EQ(deviceIds,
              (std::set<std::uint16_t>{server.sata.model->PciWord(2), server.nvme.model->PciWord(2)}));
    auto u16 = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    EXPECT_EQ(volumeNames, (std::set<std::u16string>{u16(Sim::Presets::SERVER_MIRROR_VOLUME),
                                                     u16(Sim::Presets::SERVER_STRIPE_VOLUME)}));
    for (const Sim::SataPort& port : server.sata.model->ports) {
        if (port.disk.has_value()) {
            std::string serial = Sim::AtaIdentify::TrimmedText(port.disk->identify, 10, 10);
            EXPECT_EQ(serials.count(u16(serial)), 1u) << serial;
        }
    }
    EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
}

TEST_F(DataSourceTest, EveryDiskOfTheWorkstationHasItsSizeStateAndUsage) {
    Sim::Presets::BuildSataWorkstation(machine);
    AxoDataSource source;
    ResultDictionary result;
    ASSERT_TRUE(source.Load(result)) << errorText(result);
    expectPictureOfCApi(result);

    struct Expected {
        std::uint64_t bytes;
        managed_DiskState state;
    };
    // The disk of port 4 is password-locked.
    const std::map<std::u16string, Expected> expected = {
        {u"QS2400A0001", {937703088ull * 512, managed_DiskState::DiskStateNormal}},
        {u"QS2400A0002", {937703088ull * 512, managed_DiskState::DiskStateNormal}},
        {u"QH1000B0003", {1953525168ull * 512, managed_DiskState::DiskStateNormal}},
        {u"QH1000B0004", {1953525168ull * 512, managed_DiskState::DiskStateLocked}},
    };
    std::set<std::u16string> seen;
    for (const auto& [key, object] : result) {
        auto disk = as<managed_EndDeviceInfo>(object);
        if (disk == nullptr) {
            continue;
        }
        std::u16string serial = disk->serialNo.substr(0, disk->serialNo.find(u' '));
        SCOPED_TRACE(RecordFields::Text(serial));
        ASSERT_EQ(expected.count(serial), 1u);
        seen.insert(serial);
        EXPECT_EQ(disk->totalSize, expected.at(serial).bytes);
        EXPECT_EQ(disk->state, expected.at(serial).state);
        EXPECT_EQ(disk->usage, managed_DiskUsage::DiskUsagePassThru);
    }
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
}

TEST_F(DataSourceTest, UpdateGivesTheSameRecordsWithoutTheFixedKeysAndHandlesStayTheSame) {
    Sim::Presets::BuildMixedServer(machine);
    AxoDataSource source;
    ResultDictionary first, second, update;
    ASSERT_TRUE(source.Load(first)) << errorText(first);
    ASSERT_TRUE(source.Load(second)) << errorText(second);
    ASSERT_TRUE(source.Update(update)) << errorText(update);
    std::vector<std::int32_t> keys, secondKeys, updateKeys;
    for (const auto& entry : first) {
        keys.push_back(entry.first);
    }
    for (const auto& entry : second) {
        secondKeys.push_back(entry.first);
    }
    for (const auto& entry : update) {
        updateKeys.push_back(entry.first);
    }
    EXPECT_EQ(keys, secondKeys);
    // Relies on the dictionary giving its keys in ascending order and on the handles of this
    // machine having positive keys, so that the first two are the fixed ones: {-2, -1, a, b}
    // becomes {a, b}, which is what Update must give.
    keys.erase(keys.begin(), keys.begin() + 2); // -2 and -1
    EXPECT_EQ(keys, updateKeys);
    // Takes the first volume in key order; as the keys of both pictures agree, that is the same
    // handle in each.
    auto volumeOf = [](const ResultDictionary& result) {
        for (const auto& entry : result) {
            if (auto volume = as<managed_VolumeInfo>(entry.second)) {
                return RecordFields::Describe(*volume);
            }
        }
        return std::string();
    };
    EXPECT_EQ(volumeOf(first), volumeOf(update));
}

TEST_F(DataSourceTest, AfterCloseOnlyTheSystemInfoAndTheSessionErrorUntilRefresh) {
    Sim::Presets::BuildMixedServer(machine);
    AxoDataSource source;
    ResultDictionary result;
    ASSERT_TRUE(source.Load(result)) << errorText(result);
    source.Close();
    // The dictionary still holds the full picture of the first Load, so the exact key list below
    // also shows that a failing Load drops the old records, the storage filter at -2 among them.
    EXPECT_FALSE(source.Load(result));
    std::vector<std::int32_t> keys;
    for (const auto& entry : result) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(keys, (std::vector<std::int32_t>{-1, 0}));
    ASSERT_NE(as<managed_SystemInfo>(result.at(SystemInfoKey)), nullptr);
    const ErrorList& errors = errorsOf(result);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->ErrorType, 4);
    // ErrorCode is signed, so the code is cast before the comparison: 0xA001000C is -1610547188 as
    // an int32.
    EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(0xA001000C));
    const std::u16string end = u"Could Not Open KRA Session.";
    // Keeps the subtraction below from wrapping: with a message shorter than the 27 characters of
    // the line, substr would get a huge position and throw. Only the end is compared, since other
    // lines may stand before it.
    ASSERT_GE(errors[0]->ErrorMessage.size(), end.size());
    EXPECT_EQ(errors[0]->ErrorMessage.substr(errors[0]->ErrorMessage.size() - end.size()), end);
    // Update leaves out the system info, so one of the two entries remains. The reference errors
    // is not used from here on, as its list may have gone with the old contents.
    EXPECT_FALSE(source.Update(result));
    EXPECT_EQ(result.size(), 1u);

    // Brings the library back for the same source object. The comparison opens a session of its
    // own, so it has to come before the next Close.
    source.Refresh();
    ASSERT_TRUE(source.Load(result)) << errorText(result);
    expectPictureOfCApi(result);
    source.Close();
    source.Close(); // a second finalise reports nothing
}

TEST_F(DataSourceTest, AMachineWithoutControllersGivesOnlyTheFixedKeys) {
    AxoDataSource source;
    ResultDictionary result;
    // Finding no controller is a success, not an error.
    EXPECT_TRUE(source.Load(result)) << errorText(result);
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(result.count(SystemInfoKey), 1u);
    EXPECT_EQ(result.count(StorageFilterInfoKey), 1u);
    // The dictionary comes in with the two fixed keys; Update clears them and has no record to put
    // in their place.
    EXPECT_TRUE(source.Update(result));
    EXPECT_TRUE(result.empty());
}

// The ports and phys of the large machine exceed the first list of 270 handles;
// its end devices do too, but their query discovers the middleware's controllers
// once per disk, which the benchmark measures.
TEST_F(DataSourceTest, KindsOfTheLargeMachineBeyondTheFirstListArriveWhole) {
    Sim::Presets::BuildLargeMachine(machine);
    AxoDataSource source;
    // Declared after source on purpose of order: the library is initialised before this session
    // opens, and the session closes before the source is destroyed.
    CApiView api;
    std::vector<DWORD> ports = api.Handles(KraGetPortHandles);
    std::vector<DWORD> phys = api.Handles(KraGetPhyHandles);
    // Secures the premise: with fewer handles than the first list holds, the path that asks for a
    // longer list would not run.
    ASSERT_GT(ports.size(), PictureLoader::HandleListCapacity);
    ASSERT_GT(phys.size(), PictureLoader::HandleListCapacity);
    DWORD session = 0;
    _KRA_Error record = KraSessionOpen(&session);
    CleanupKraError(&record);
    // The loader is driven directly, kind by kind, because a whole Load would also run the slow
    // end-device query.
    PictureLoader loader(LibraryKraFunctions());
    ResultDictionary result;
    ErrorList errors;
    loader.GetPortInfo(session, result, errors);
    loader.GetPhyInfo(session, result, errors);
    EXPECT_TRUE(errors.empty());
    // Both calls add to one dictionary, so the sum shows that no handle was lost and that no port
    // and phy share a key. It has to precede the loops, whose operator[] inserts an empty object
    // for a missing key.
    EXPECT_EQ(result.size(), ports.size() + phys.size());
    for (DWORD handle : ports) {
        EXPECT_NE(as<managed_PortInfo>(result[KeyOfHandle(handle)]), nullptr) << handle;
    }
    for (DWORD handle : phys) {
        EXPECT_NE(as<managed_PhyInfo>(result[KeyOfHandle(handle)]), nullptr) << handle;
    }
    record = KraSessionClose(session);
    CleanupKraError(&record);
}

using Sent = ModelTestSupport::SentRequest;

using ModelTestSupport::FaultKind;
const std::vector<FaultKind>& faultKinds() {
    return ModelTestSupport::DriverFaultKinds();
}

// The fields of the system info that do not depend on the controllers found.
std::string fixedSystemFields(const managed_SystemInfo& system) {
    return std::to_string(system.interfaceVersionMajor) + "." + std::to_string(system.interfaceVersionMinor) +
           " " + RecordFields::Text(system.libraryVersion) + " " + std::to_string(system.maxSessions) + " " +
           RecordFields::Text(system.libraryVersionInfo);
}

// The record's own handle, by its kind; none for an object of no record kind.
std::optional<std::uint32_t> ownHandle(const Object& object) {
    // An object holds one type, so the order of the tests has no effect. The system info and the
    // storage filter end at nullopt, which stays distinct from a handle of 0.
    if (auto record = as<managed_ControllerInfo>(object)) {
        return record->controllerHandle;
    }
    if (auto record = as<managed_ArrayInfo>(object)) {
        return record->arrayHandle;
    }
    if (auto record = as<managed_EndDeviceInfo>(object)) {
        return record->endDeviceHandle;
    }
    if (auto record = as<managed_PortInfo>(object)) {
        return record->portHandle;
    }
    if (auto record = as<managed_PhyInfo>(object)) {
        return record->phyHandle;
    }
    if (auto record = as<managed_RaidInfo>(object)) {
        return record->raidHandle;
    }
    if (auto record = as<managed_VolumeInfo>(object)) {
        return record->volumeHandle;
    }
    return std::nullopt;
}

// Every request of a Load on the mixed server failed once in each way: no crash,
// no leak (AddressSanitizer), every failure an AxoError, every record of its kind
// under its own handle and the system info's fixed fields intact. (What a record
// holds when a lower layer tolerates a failed request, such as link speeds of 0,
// is the C API's to test.) One test per way and twelfth of the requests, so that
// each ends well within its time-out under the sanitizers.
constexpr unsigned loadFaultShards = 12;

class LoadFaultTest : public DataSourceTest,
                      public testing::WithParamInterface<std::tuple<FaultKind, unsigned>> {};

TEST_P(LoadFaultTest, EveryRequestOfALoadFailedOnce) {
#if defined(_WIN32)
    // Thousands of Loads take too long under wine; the Windows build runs the
    // single Loads above, the sweep runs in the Linux configurations.
    GTEST_SKIP() << "the fault sweep runs in the Linux configurations";
#endif
    const FaultKind& fault = std::get<0>(GetParam());
    const unsigned shard = std::get<1>(GetParam());
    // Without the free disks: they only add more of the requests already failed.
    const Sim::Presets::MixedServerOptions server{.freeDisks = false};
    Sim::Presets::BuildMixedServer(machine, server);
    std::string cleanSystem;
    std::vector<Sent> sent;
    {
        AxoDataSource source;
        sent = ModelTestSupport::RequestsSentBy(machine, [&] {
            ResultDictionary result;
            ASSERT_TRUE(source.Load(result)) << errorText(result);
            cleanSystem = fixedSystemFields(*as<managed_SystemInfo>(result.at(SystemInfoKey)));
        });
    }
    ASSERT_GT(sent.size(), 50u);
    for (std::size_t position = shard; position < sent.size(); position += loadFaultShards) {
        const Sent& request = sent[position];
        SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) + " " + fault.name);
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        Sim::SimMachine faulty;
        Sim::ScopedMachine scopedFaulty(faulty);
        Sim::Presets::BuildMixedServer(faulty, server);
        faulty.InjectFault(fault.make(request));
        AxoDataSource source;
        ResultDictionary result;
        bool succeeded = source.Load(result);
        const ErrorList& errors = errorsOf(result);
        EXPECT_EQ(succeeded, errors.empty());
        for (const auto& error : errors) {
            ASSERT_NE(error, nullptr);
            EXPECT_TRUE(error->IsError()) << RecordFields::Text(error->ErrorMessage);
        }
        for (const auto& [key, object] : result) {
            if (key > 0 || key < StorageFilterInfoKey) {
                std::optional<std::uint32_t> handle = ownHandle(object);
                ASSERT_TRUE(handle.has_value()) << key;
                EXPECT_EQ(KeyOfHandle(*handle), key);
            }
        }
        if (auto system = result.find(SystemInfoKey); system != result.end()) {
            EXPECT_EQ(fixedSystemFields(*as<managed_SystemInfo>(system->second)), cleanSystem);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, LoadFaultTest,
                         testing::Combine(testing::ValuesIn(faultKinds()),
                                          testing::Range(0u, loadFaultShards)),
                         [](const testing::TestParamInfo<std::tuple<FaultKind, unsigned>>& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + "_" + std::to_string(std::get<1>(info.param));
                         });

} // namespace
