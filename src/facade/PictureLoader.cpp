#include "PictureLoader.h"

#include "KraCallGuard.h"
#include "ManagedConversions.h"

#include "api/KraArrayInfo.h"
#include "api/KraControllerInfo.h"
#include "api/KraEndDeviceInfo.h"
#include "api/KraPhyInfo.h"
#include "api/KraPortInfo.h"
#include "api/KraStorageFilterInfo.h"
#include "api/KraSystemInfo.h"
#include "api/KraVolumeInfo.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace AxoData {

// Holds what differs between Load and Update. loadPicture reads the flag and hands the struct on
// to openSession, which uses the two texts.
struct PictureLoader::Call {
    bool withSystemInfo; // and the storage-filter info
    const char* sessionMessage;
    const char* sessionDebug;
};

namespace {

constexpr char classPrefix[] = "AxoData::AxoDataSource::";

// The names in the texts of one kind of object.
struct KindNames {
    const char* getter;
    const char* handleList;
    const char* info;
    // The wording for an exception is kept apart from the wording for a returned error, because
    // they can differ: controllers have "device handles" here and plain "handles" in the next
    // field.
    const char* caughtHandlesMessage;
    const char* handlesMessage;
    // With "end device" and handle 5, recordTexts gives "Could not get end device information for
    // handle 5."
    const char* noun; // of the per-handle messages
};

constexpr KindNames controllerKind{"GetControllerInfo",
                                   "KraGetControllerHandles",
                                   "KraGetControllerInfo",
                                   "Could not get controller device handles",
                                   "Could not get controller handles.",
                                   "controller"};
constexpr KindNames portKind{"GetPortInfo",
                             "KraGetPortHandles",
                             "KraGetPortInfo",
                             "Could not get port handles",
                             "Could not get port handles.",
                             "port"};
constexpr KindNames phyKind{"GetPhyInfo",
                            "KraGetPhyHandles",
                            "KraGetPhyInfo",
                            "Could not get Phy handles",
                            "Could not get phy handles.",
                            "phy"};
constexpr KindNames arrayKind{"GetArrayInfo",
                              "KraGetArrayHandles",
                              "KraGetArrayInfo",
                              "Could not get array handles",
                              "Could not get array handles.",
                              "array"};
constexpr KindNames raidInfoKind{"GetRaidInfo",
                                 "KraGetRaidInfoHandles",
                                 "KraGetRaidInfo",
                                 "Could not get RAID information handles",
                                 "Could not get RAID information handles.",
                                 "RAID"};
constexpr KindNames endDeviceKind{"GetEndDeviceInfo",
                                  "KraGetEndDeviceHandles",
                                  "KraGetEndDeviceInfo",
                                  "Could not get end device handles",
                                  "Could not get end device handles.",
                                  "end device"};
constexpr KindNames volumeKind{"GetVolumeInfo",
                               "KraGetVolumeHandles",
                               "KraGetVolumeInfo",
                               "Could not get volume info handles",
                               "Could not get volume handles.",
                               "volume"};

constexpr PictureLoader::Call loadCall{true, "Could Not Open KRA Session.",
                                       "KRA KraSessionOpen Error in AxoData::AxoDataSource::Load"};
// Since loadPicture empties the result first, a dictionary passed to Update ends up without the
// system and storage-filter entries that an earlier Load put there.
constexpr PictureLoader::Call updateCall{false, "Could Not Open KRA Session",
                                         "KRA KraSessionOpen Error in AxoData::AxoDataSource::Update"};

// Prints the value as signed, so a handle with the top bit set comes out negative: 0x80000001
// becomes -2147483647.
std::string decimal(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

KraCallTexts handleListTexts(const KindNames& kind) {
    KraCallTexts texts;
    texts.caughtMessages = {kind.caughtHandlesMessage};
    texts.caughtDebug =
        std::string("Exception thrown by ") + kind.handleList + "() in " + classPrefix + kind.getter;
    texts.unknownFault = std::string("Unknown fault or exception in ") + kind.handleList + "().";
    texts.recordMessages = {kind.handlesMessage};
    texts.recordDebug =
        std::string("Error returned by ") + kind.handleList + "() in " + classPrefix + kind.getter;
    return texts;
}

KraCallTexts recordTexts(const KindNames& kind, std::uint32_t handle) {
    const std::string line =
        std::string("Could not get ") + kind.noun + " information for handle " + decimal(handle) + ".";
    KraCallTexts texts;
    texts.caughtMessages = {line + "\n"};
    texts.caughtDebug = std::string("Excpetion thrown in ") + kind.info + "()" + classPrefix + kind.getter;
    texts.unknownFault = std::string("Unknown fault or exception in ") + kind.info + "()";
    texts.unknownMessages = {line};
    texts.recordMessages = {line};
    texts.recordDebug = std::string("Error returned by ") + kind.info + "() in " + classPrefix + kind.getter;
    return texts;
}

KraCallTexts raidLevelTexts(managed_RaidLevel level, std::uint32_t raidInfoHandle) {
    const std::vector<std::string> lines = {
        "Could not get RAID Level information for RAID Level " + decimal(static_cast<std::uint32_t>(level)) +
            ".\n",
        "Raid Info handle = " + decimal(raidInfoHandle) + ".\n",
    };
    KraCallTexts texts;
    texts.caughtMessages = lines;
    texts.caughtDebug = "Excpetion thrown in GetRaidLevelInfo()AxoData::AxoDataSource::GetRaidLevelInfo";
    texts.unknownFault = "Unknown fault or exception in KraGetRaidLevelInfo()";
    texts.unknownMessages = lines;
    texts.recordMessages = lines;
    texts.recordDebug = "Error returned by KraGetRaidLevelInfo() in AxoData::AxoDataSource::GetRaidLevelInfo";
    return texts;
}

// The texts of a call made once per load, whose failing record adds no message line.
KraCallTexts singleCallTexts(const char* caughtMessage, const char* caughtDebug, const char* unknownFault,
                             const char* recordDebug) {
    KraCallTexts texts;
    texts.caughtMessages = {caughtMessage};
    texts.caughtDebug = caughtDebug;
    texts.unknownFault = unknownFault;
    texts.recordDebug = recordDebug;
    return texts;
}

KraCallTexts systemInfoTexts() {
    return singleCallTexts("Could not get system information",
                           "KraGetSystemInfo()  error in AxoData::AxoDataSource::GetSystemInfo",
                           "Unknown fault or exception in KraGetSystemInfo().",
                           "Error returned by KraGetSystemInfo() in AxoData::AxoDataSource::GetSystemInfo");
}

KraCallTexts storageFilterInfoTexts() {
    return singleCallTexts("Could not get storage filter information",
                           "KRA error in AxoData::AxoDataSource::GetStorageFilterInfo",
                           "Unknown fault or exception in KraGetStorageFilterInfo().",
                           "Error returned by KRA in AxoData::AxoDataSource::GetStorageFilterInfo");
}

// Covers a call that throws or faults. An open that returns an error is not worded here:
// openSession builds that entry from the returned record, so the record texts stay unset.
KraCallTexts sessionOpenTexts(const PictureLoader::Call& call) {
    KraCallTexts texts;
    texts.caughtMessages = {call.sessionMessage};
    texts.caughtDebug = call.sessionDebug;
    texts.unknownFault = "Unknown fault or exception in KraSessionOpen().";
    texts.unknownMessages = {call.sessionMessage};
    return texts;
}

// Whatever a step throws outside its C API calls (a failed allocation while a
// record is converted or stored) ends the step as an unknown fault.
template <typename Body> bool guardStep(const char* step, ErrorList& errors, Body&& body) {
    try {
        return body();
    } catch (...) {
        // Building the report allocates strings and can throw as well. This inner try drops such
        // an exception, so that the step still ends with false and nothing escapes to the caller.
        try {
            KraCallTexts texts;
            texts.unknownFault = std::string("Unknown fault or exception in ") + classPrefix + step;
            Succeeded(UnknownFaultFailure(texts), errors);
        } catch (...) {
        }
        return false;
    }
}

// The handles of one kind. The first list has room for HandleListCapacity; when
// the C API reports that the complete list needs more, it is asked once more with
// a list of the size it wrote back, so a large machine loses no kind.
class HandleList {
public:
    // On true, Handles() gives the list, which may be empty. On false, the failure has been handed
    // to errors and the handles of a fresh object stay empty.
    bool Read(const KraHandleListFunction& list, DWORD sessionId, const KindNames& kind, ErrorList& errors) {
        auto texts = [&kind] { return handleListTexts(kind); };
        DWORD count = PictureLoader::HandleListCapacity;
        _KRA_Error record{};
        KraErrorTexts release(record);
        // The first call does not use GuardedKraCall, because its record has to be looked at here:
        // an error together with a larger count leads to a second call and not to a report.
        KraCallFailure failure =
            CatchKraExceptions([&] { return list(sessionId, fixed.data(), &count); }, record, texts);
        if (failure.has_value()) {
            return Succeeded(failure, errors);
        }
        if (record.errorType == 0) {
            // The count was written by the C API, so it is cut to the buffer's size before it
            // becomes the length of a view.
            handles = std::span<const DWORD>(fixed).first(std::min<std::size_t>(count, fixed.size()));
            return true;
        }
        // Just a count above the capacity and up to the limit leads to a retry. At or below the
        // capacity, a larger list would not help; above the limit, the size is not allocated. In
        // both cases the first call's error is reported.
        if (count <= fixed.size() || count > PictureLoader::HandleListLimit) {
            return Succeeded(RecordFailure(record, texts()), errors);
        }
        // The call gets the address of count and may overwrite it, so the wanted size is kept
        // apart and put back right before the call. That way the length passed matches the size of
        // larger.
        const DWORD needed = count;
        failure = GuardedKraCall(
            [&] {
                larger.assign(needed, 0);
                count = needed;
                return list(sessionId, larger.data(), &count);
            },
            texts);
        // From here the second call alone decides; the error of the first is not reported.
        if (!Succeeded(failure, errors)) {
            return false;
        }
        handles = std::span<const DWORD>(larger).first(std::min<std::size_t>(count, larger.size()));
        return true;
    }

    // A view into this object's own buffers, valid while the object lives and Read is not called
    // again. A copy of the object would still view the buffers of the original.
    std::span<const DWORD> Handles() const { return handles; }

private:
    std::array<DWORD, PictureLoader::HandleListCapacity> fixed{};
    std::vector<DWORD> larger;
    std::span<const DWORD> handles;
};

// A getter of one kind: the handle list, then each handle's record, converted
// and stored under the handle. A handle listed twice (two disks of one serial
// number share it) keeps its first record. stored(handle) follows each store.
template <typename Record, typename Stored>
void getKind(const KindNames& kind, const KraHandleListFunction& list, const KraInfoFunction<Record>& info,
             std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors, Stored&& stored) {
    // The guard spans the whole kind. An exception that gets this far gives up the remaining
    // handles, keeps the records already stored, and lets the next kind run.
    guardStep(kind.getter, errors, [&] {
        HandleList handles;
        if (!handles.Read(list, sessionId, kind, errors)) {
            return false;
        }
        for (DWORD handle : handles.Handles()) {
            // A fresh, zeroed record for each handle, so a field the call leaves unwritten cannot
            // show the previous handle's value.
            Record record{};
            KraCallFailure failure = GuardedKraCall([&] { return info(sessionId, handle, &record); },
                                                    [&] { return recordTexts(kind, handle); });
            if (!Succeeded(failure, errors)) {
                // A record that cannot be read costs its own entry and adds an error; the other
                // handles are still tried.
                continue;
            }
            // The record is fetched and converted before emplace looks at the key, so a repeated
            // handle costs a call and is then dropped, without a second follow-up. The key is made
            // from the handle alone, so an entry stored by an earlier kind under the same key
            // stays as well.
            if (result.emplace(KeyOfHandle(handle), Object(ToManaged(record))).second) {
                stored(handle);
            }
        }
        return true;
    });
}

// For kinds whose records are complete once converted.
void noFollowUp(std::uint32_t) {}

} // namespace

PictureLoader::PictureLoader(const KraFunctions& kra) : kra(kra) {}

bool PictureLoader::Load(ResultDictionary& result) {
    return loadPicture(result, loadCall);
}

bool PictureLoader::Update(ResultDictionary& result) {
    return loadPicture(result, updateCall);
}

bool PictureLoader::loadPicture(ResultDictionary& result, const Call& call) {
    // Emptied before anything can fail, so the caller never finds entries of an earlier picture
    // among the new ones.
    result = ResultDictionary{};
    auto errors = std::make_shared<ErrorList>();
    if (call.withSystemInfo) {
        // Takes no session, so it runs before the open, and its entry remains even when the open
        // fails.
        GetSystemInfo(result, *errors);
    }
    DWORD sessionId = 0;
    if (openSession(sessionId, call, *errors)) {
        // The getters return nothing: each adds its failures to errors and the next one runs
        // regardless. Their order matters if two kinds produce the same key, because the entry
        // stored first stays.
        GetControllerInfo(sessionId, result, *errors);
        GetArrayInfo(sessionId, result, *errors);
        GetEndDeviceInfo(sessionId, result, *errors);
        GetPortInfo(sessionId, result, *errors);
        GetPhyInfo(sessionId, result, *errors);
        GetRaidInfo(sessionId, result, *errors);
        GetVolumeInfo(sessionId, result, *errors);
        if (call.withSystemInfo) {
            GetStorageFilterInfo(result, *errors);
        }
        // The getters end their exceptions in guardStep, so once the open has succeeded this close
        // is reached. Its outcome is not added to errors and does not change the return value.
        DiscardKraCall([&] { return kra.sessionClose(sessionId); });
    }
    // False does not mean an empty result. If one of three volumes cannot be read, the dictionary
    // holds the other two and the error list; without errors there is no ErrorListKey entry at
    // all.
    if (errors->empty()) {
        return true;
    }
    result[ErrorListKey] = Object(errors);
    return false;
}

// The open is judged by its status, not by the error type.
bool PictureLoader::openSession(DWORD& sessionId, const Call& call, ErrorList& errors) {
    return guardStep("KraSessionOpen", errors, [&] {
        _KRA_Error record{};
        KraErrorTexts release(record);
        KraCallFailure failure = CatchKraExceptions([&] { return kra.sessionOpen(&sessionId); }, record,
                                                    [&call] { return sessionOpenTexts(call); });
        if (failure.has_value()) {
            return Succeeded(failure, errors);
        }
        if (record.status == ZUL_STATUS_SUCCESS) {
            return true;
        }
        // Joins what the C API reported with the wording of Load or Update in a single entry. The
        // record's texts are read while release is still in scope.
        CConsolidatedError error;
        error.SetError(record.status, record.errorMessage, record.debugInformation);
        error.AddErrorMessage(call.sessionMessage);
        error.AddDebugInformation(call.sessionDebug);
        return Succeeded(error, errors);
    });
}

void PictureLoader::GetSystemInfo(ResultDictionary& result, ErrorList& errors) {
    guardStep("GetSystemInfo", errors, [&] {
        _KRA_SystemInfo info{};
        if (!Succeeded(GuardedKraCall([&] { return kra.getSystemInfo(&info); }, systemInfoTexts), errors)) {
            return false;
        }
        // Reached just after a successful call, so a failure leaves the key absent instead of
        // storing a zeroed record.
        result[SystemInfoKey] = Object(ToManaged(info));
        return true;
    });
}

void PictureLoader::GetStorageFilterInfo(ResultDictionary& result, ErrorList& errors) {
    guardStep("GetStorageFilterInfo", errors, [&] {
        _KRA_StorageFilterInfo info{};
        if (!Succeeded(
                GuardedKraCall([&] { return kra.getStorageFilterInfo(&info); }, storageFilterInfoTexts),
                errors)) {
            return false;
        }
        result[StorageFilterInfoKey] = Object(ToManaged(info));
        return true;
    });
}

void PictureLoader::GetControllerInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    getKind(controllerKind, kra.getControllerHandles, kra.getControllerInfo, sessionId, result, errors,
            noFollowUp);
}

void PictureLoader::GetArrayInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    getKind(arrayKind, kra.getArrayHandles, kra.getArrayInfo, sessionId, result, errors, noFollowUp);
}

void PictureLoader::GetEndDeviceInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    getKind(endDeviceKind, kra.getEndDeviceHandles, kra.getEndDeviceInfo, sessionId, result, errors,
            noFollowUp);
}

void PictureLoader::GetPortInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    getKind(portKind, kra.getPortHandles, kra.getPortInfo, sessionId, result, errors, noFollowUp);
}

void PictureLoader::GetPhyInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    getKind(phyKind, kra.getPhyHandles, kra.getPhyInfo, sessionId, result, errors, noFollowUp);
}

void PictureLoader::GetRaidInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    // The follow-up runs after the RAID record is stored, because GetRaidLevelInfo finds that
    // record by looking up the handle in result.
    getKind(raidInfoKind, kra.getRaidInfoHandles, kra.getRaidInfo, sessionId, result, errors,
            [&](std::uint32_t handle) { GetRaidLevelInfo(sessionId, handle, result, errors); });
}

void PictureLoader::GetVolumeInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors) {
    getKind(volumeKind, kra.getVolumeHandles, kra.getVolumeInfo, sessionId, result, errors, noFollowUp);
}

void PictureLoader::GetRaidLevelInfo(std::uint32_t sessionId, std::uint32_t raidInfoHandle,
                                     ResultDictionary& result, ErrorList& errors) {
    guardStep("GetRaidLevelInfo", errors, [&] {
        std::shared_ptr<managed_RaidInfo> raidInfo;
        auto entry = result.find(KeyOfHandle(raidInfoHandle));
        if (entry != result.end()) {
            if (auto* stored = std::any_cast<std::shared_ptr<managed_RaidInfo>>(&entry->second)) {
                raidInfo = *stored;
            }
        }
        if (raidInfo == nullptr) {
            CConsolidatedError error;
            error.AddErrorMessage(
                "Could not get RAID information for RAID Level handle %d. in GetRaidLevelInfo()\n",
                KeyOfHandle(raidInfoHandle));
            error.AddErrorMessage("Raid Info handle = %d.\n", KeyOfHandle(raidInfoHandle));
            return Succeeded(error, errors);
        }
        raidInfo->raidLevelInfo = {};
        for (managed_RaidLevel level : RaidLevelsAscending()) {
            if (level == managed_RaidLevel::RaidUnknown) {
                continue;
            }
            _KRA_RaidLevelInfo record{};
            const auto nativeLevel = static_cast<_KRA_RaidLevel>(static_cast<std::uint32_t>(level));
            KraCallFailure failure = GuardedKraCall(
                [&] { return kra.getRaidLevelInfo(sessionId, raidInfoHandle, nativeLevel, &record); },
                [&] { return raidLevelTexts(level, raidInfoHandle); });
            if (!Succeeded(failure, errors)) {
                continue;
            }
            if (std::shared_ptr<managed_RaidLevelInfo> managed = ToManaged(record)) {
                managed->raidLevel = level;
                raidInfo->raidLevelInfo[level] = managed;
            }
        }
        return true;
    });
}

} // namespace AxoData
