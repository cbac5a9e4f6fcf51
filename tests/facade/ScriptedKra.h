// A scripted C API for the loader's and the actions' tests: handle lists and
// records of each kind as a test sets them, and for any call (by function name
// and handle) one of the outcomes a real call can have: an error object thrown by
// value or by pointer, another exception, or a failing record. Every call is
// logged; an action with its arguments ("KraVolumeRebuild 3 4").
#pragma once

#include "facade/KraFunctions.h"

#include "api/KraArrayInfo.h"
#include "api/KraControllerInfo.h"
#include "api/KraEndDeviceInfo.h"
#include "api/KraPhyInfo.h"
#include "api/KraPortInfo.h"
#include "api/KraStorageFilterInfo.h"
#include "api/KraSystemInfo.h"
#include "api/KraVolumeInfo.h"
#include "errors/KraError.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ScriptedKraSupport {

using AxoData::KraFunctions;
using AxoData::KraHandleListFunction;
using AxoData::KraInfoFunction;

// Stands in for the C API with a set of callables that answer from data a test sets. A test fills
// the handle lists, scripts failures through Fail() and passes kra to the code under test; the
// callables read that data at call time, so it may change between calls. Most calls go through
// answer(), which logs the call and then looks for a script, and play() turns a script into an
// exception or a failing record. Queries also check the session id and that info records arrive
// zeroed, and throw std::logic_error if not.
enum class Outcome {
    ThrowsError,   // a CConsolidatedError by value
    ThrowsPointer, // a newly allocated CConsolidatedError
    ThrowsOther,   // a std::runtime_error
    FailsRecord,   // returns a record of the scripted status
};

// The texts of the scripted failures.
inline constexpr char ThrownMessage[] = "thrown message";
inline constexpr char ThrownDebug[] = "thrown debug";
// These texts differ from the thrown ones, so the message that reaches a result tells whether it
// came from an exception or from a returned record.
inline constexpr char RecordMessage[] = "record message";
inline constexpr char RecordDebug[] = "record debug";

struct Script {
    Outcome outcome = Outcome::FailsRecord;
    // Used by FailsRecord alone; the throwing outcomes carry fixed error codes.
    _ZUL_Status status = ZUL_STATUS_FAILED;
};

// Any handle of a call.
inline constexpr std::uint32_t AnyHandle = 0xFFFFFFFF;

class ScriptedKra {
public:
    ScriptedKra() {
        kra.initialize = [this] { return answer("KraInitialize", AnyHandle); };
        kra.finalize = [this] { return answer("KraFinalize", AnyHandle); };
        kra.sessionOpen = [this](DWORD* id) {
            *id = 0;
            _KRA_Error record = answer("KraSessionOpen", AnyHandle);
            if (record.status == ZUL_STATUS_SUCCESS) {
                *id = sessionId;
            }
            return record;
        };
        kra.sessionClose = [this](DWORD id) {
            closedSessions.push_back(id);
            return answer("KraSessionClose", AnyHandle);
        };
        kra.getSystemInfo = [this](_KRA_SystemInfo* info) {
            info->maxSessions = 10;
            return answer("KraGetSystemInfo", AnyHandle);
        };
        kra.getStorageFilterInfo = [this](_KRA_StorageFilterInfo* info) {
            info->isPresent = storageFilterPresent;
            return answer("KraGetStorageFilterInfo", AnyHandle);
        };
        kra.getControllerHandles = list("KraGetControllerHandles", controllers);
        kra.getControllerInfo = info<_KRA_ControllerInfo>(
            "KraGetControllerInfo", [](_KRA_ControllerInfo& r, std::uint32_t h) { r.controllerHandle = h; });
        kra.getArrayHandles = list("KraGetArrayHandles", arrays);
        kra.getArrayInfo = info<_KRA_ArrayInfo>(
            "KraGetArrayInfo", [](_KRA_ArrayInfo& r, std::uint32_t h) { r.arrayHandle = h; });
        kra.getEndDeviceHandles = list("KraGetEndDeviceHandles", endDevices);
        kra.getEndDeviceInfo = info<_KRA_EndDeviceInfo>(
            "KraGetEndDeviceInfo", [](_KRA_EndDeviceInfo& r, std::uint32_t h) { r.endDeviceHandle = h; });
        kra.getPortHandles = list("KraGetPortHandles", ports);
        kra.getPortInfo = info<_KRA_PortInfo>("KraGetPortInfo",
                                              [](_KRA_PortInfo& r, std::uint32_t h) { r.portHandle = h; });
        kra.getPhyHandles = list("KraGetPhyHandles", phys);
        kra.getPhyInfo =
            info<_KRA_PhyInfo>("KraGetPhyInfo", [](_KRA_PhyInfo& r, std::uint32_t h) { r.phyHandle = h; });
        kra.getRaidInfoHandles = list("KraGetRaidInfoHandles", raidInfos);
        kra.getRaidInfo = info<_KRA_RaidInfo>("KraGetRaidInfo",
                                              [](_KRA_RaidInfo& r, std::uint32_t h) { r.raidHandle = h; });
        kra.getVolumeHandles = list("KraGetVolumeHandles", volumes);
        kra.getVolumeInfo = info<_KRA_VolumeInfo>(
            "KraGetVolumeInfo", [](_KRA_VolumeInfo& r, std::uint32_t h) { r.volumeHandle = h; });
        scriptActions();
        kra.getRaidLevelInfo = [this](DWORD session, DWORD handle, _KRA_RaidLevel level,
                                      _KRA_RaidLevelInfo* record) {
            checkSession(session);
            askedLevels.push_back(level);
            auto scripted = scripts.find({"KraGetRaidLevelInfo", static_cast<std::uint32_t>(level)});
            if (scripted != scripts.end()) {
                return play(scripted->second);
            }
            record->isSupported = supportedLevels.count(level) ? 1 : 0;
            record->isCreated = createdLevels.count(level) ? 1 : 0;
            record->minDisks = handle; // tells whose record it is
            return _KRA_Error{};
        };
    }

    // A copy's callables would still point to the original object and read its lists and scripts,
    // so copying is ruled out.
    ScriptedKra(const ScriptedKra&) = delete;
    ScriptedKra& operator=(const ScriptedKra&) = delete;

    // The call of that name fails as scripted: for that handle (levels for
    // KraGetRaidLevelInfo), or for any.
    void Fail(const std::string& function, Outcome outcome, std::uint32_t handle = AnyHandle,
              _ZUL_Status status = ZUL_STATUS_FAILED) {
        // A second script for the same function and handle replaces the first. A script is not
        // used up by a call: it applies to every later match as well.
        scripts[{function, handle}] = Script{outcome, status};
    }

    KraFunctions kra;
    // Not 0, so an id left over from a failed open does not pass checkSession().
    std::uint32_t sessionId = 7;
    std::vector<std::uint32_t> controllers, arrays, endDevices, ports, phys, raidInfos, volumes;
    std::set<std::uint32_t> supportedLevels, createdLevels;
    std::uint32_t storageFilterPresent = 0;
    // When a list does not fit, the count written back (the complete list by default).
    std::map<std::string, std::uint32_t> neededCounts;

    std::vector<std::string> calls;            // "Function" or "Function handle"
    std::vector<std::uint32_t> listCapacities; // of every handle-list call, in order
    std::vector<std::uint32_t> askedLevels;    // of every RAID-level call, in order
    std::vector<std::uint32_t> closedSessions;

    // What the last unlock received. The password is kept for comparison only and
    // never printed.
    std::string unlockPassword;
    bool unlockRecordZeroed = false; // every byte after the password's terminator
    // What the last create from disks is given as the new volume's handle.
    DWORD newVolumeHandle = 41;

private:
    static std::string number(std::uint64_t value) { return std::to_string(value); }

    template <typename Handle> static std::string handles(const Handle* list, std::uint32_t count) {
        if (list == nullptr) {
            return "none";
        }
        std::string text;
        for (std::uint32_t index = 0; index < count; ++index) {
            if (index != 0) {
                text += ',';
            }
            text += number(list[index]);
        }
        return "[" + text + "]";
    }

    static std::string text(const char* array, std::size_t size) {
        return std::string(array, std::find(array, array + size, '\0'));
    }

    _KRA_Error act(const std::string& function, const std::string& arguments) {
        calls.push_back(arguments.empty() ? function : function + " " + arguments);
        auto scripted = scripts.find({function, AnyHandle});
        if (scripted != scripts.end()) {
            return play(scripted->second);
        }
        return _KRA_Error{};
    }

    template <typename... Words> std::function<_KRA_Error(Words...)> words(const std::string& function) {
        return [this, function](Words... values) {
            std::string arguments;
            auto add = [&arguments](std::uint64_t value) {
                if (!arguments.empty()) {
                    arguments += ' ';
                }
                arguments += number(value);
            };
            (add(static_cast<std::uint64_t>(values)), ...);
            (void)add; // the functions without arguments
            return act(function, arguments);
        };
    }

    void scriptActions() {
        kra.diskClearMetadata = words<DWORD>("KraDiskClearMetadata");
        kra.diskMarkAsSpare = words<DWORD, DWORD>("KraDiskMarkAsSpare");
        kra.diskMarkAsJournaling = words<DWORD, DWORD>("KraDiskMarkAsJournaling");
        kra.diskUnmarkAsJournaling = words<DWORD>("KraDiskUnmarkAsJournaling");
        kra.diskUnmarkAsSpare = words<DWORD>("KraDiskUnmarkAsSpare");
        kra.diskMarkAsNormal = words<DWORD>("KraDiskMarkAsNormal");
        kra.diskUnlock = [this](DWORD disk, _ZUL_DiskUnlockInfo* info) {
            unlockPassword = text(info->password, sizeof info->password);
            unlockRecordZeroed = true;
            for (std::size_t index = unlockPassword.size(); index < sizeof info->password; ++index) {
                unlockRecordZeroed = unlockRecordZeroed && info->password[index] == 0;
            }
            return act("KraDiskUnlock", number(disk) + " user=" + number(info->IsUserLevelPassword));
        };
        kra.diskAssignStoragePool = words<DWORD, std::uint8_t>("KraDiskAssignStoragePool");
        kra.diskResetSmartEvent = words<DWORD>("KraDiskResetSmartEvent");
        kra.volumeMarkAsNormal = words<DWORD>("KraVolumeMarkAsNormal");
        kra.volumeRebuild = words<DWORD, DWORD>("KraVolumeRebuild");
        kra.volumeDelete = words<DWORD>("KraVolumeDelete");
        kra.volumeCreateFromDisks = [this](_ZUL_CreateFromDisksParams params, DWORD* volume) {
            *volume = newVolumeHandle;
            return act("KraVolumeCreateFromDisks",
                       handles(params.disks, params.diskCount) + " count=" + number(params.diskCount) +
                           " source=" + number(params.source) + " name=" + text(params.volumeName, 17) +
                           " strip=" + number(params.stripSize) + " level=" + number(params.raidLevel) +
                           " size=" + number(params.volumeSizeBytes) +
                           " rwh=" + number(params.raidWriteHole) + " jd=" + number(params.journalingDrive));
        };
        kra.volumeCreate = [this](_ZUL_CreateFromArrayParams params) {
            return act("KraVolumeCreate",
                       "array=" + number(params.array) + " name=" + text(params.volumeName, 17) +
                           " strip=" + number(params.stripSize) + " level=" + number(params.raidLevel) +
                           " size=" + number(params.volumeSizeBytes) +
                           " rwh=" + number(params.raidWriteHole) + " jd=" + number(params.journalingDrive));
        };
        kra.raidLevelModify = [this](DWORD volume, _ZUL_RaidLevelModifyParams* params) {
            return act("KraRaidLevelModify", number(volume) + " strip=" + number(params->stripSize) +
                                                 " level=" + number(params->raidLevel) +
                                                 " size=" + number(params->volumeSizeBytes) +
                                                 " disks=" + handles(params->disks, params->diskCount) +
                                                 " count=" + number(params->diskCount));
        };
        kra.volumeRename = [this](DWORD volume, const char* name) {
            return act("KraVolumeRename", number(volume) + " " + name);
        };
        kra.addDisksToArray = [this](DWORD array, DWORD* disks, DWORD count, _ZUL_StripSize strip) {
            return act("KraAddDisksToArray", number(array) + " " + handles(disks, count) + " " +
                                                 number(count) + " " + number(strip));
        };
        kra.expandVolume = words<DWORD, std::uint64_t>("KraExpandVolume");
        kra.canExpandVolume = words<DWORD, std::uint64_t>("KraCanExpandVolume");
        kra.volumeSetCachePolicy = words<DWORD, _ZUL_VolumeCachePolicy>("KraVolumeSetCachePolicy");
        kra.volumeSetRwhPolicy = words<DWORD, DWORD, _ZUL_RwhPolicy>("KraVolumeSetRwhPolicy");
        kra.volumeInitialize = words<DWORD>("KraVolumeInitialize");
        kra.volumeVerify = words<DWORD, DWORD>("KraVolumeVerify");
        kra.volumeCancelVerify = words<DWORD>("KraVolumeCancelVerify");
        kra.arraySetWriteCacheState = words<DWORD, DWORD>("KraArraySetWriteCacheState");
        kra.phyLocate = words<DWORD, DWORD>("KraPhyLocate");
        kra.phyRemove = words<DWORD, DWORD>("KraPhyRemove");
        kra.setVolCacheSize = words<DWORD>("KraSetVolCacheSize");
        kra.rescan = words<>("KraRescan");
        kra.passthroughCommand = [this](DWORD handle, void* in, void* out, DWORD length, DWORD direction) {
            return act("KraPassthroughCommand", number(handle) + (in == nullptr ? " null" : " buffer") +
                                                    (out == nullptr ? " null " : " buffer ") +
                                                    number(length) + " " + number(direction));
        };
        kra.readStorageArea = [this](DWORD handle, DWORD area, void* buffer, DWORD length) {
            return act("KraReadStorageArea", number(handle) + " " + number(area) +
                                                 (buffer == nullptr ? " null " : " buffer ") +
                                                 number(length));
        };
        kra.writeStorageArea = [this](DWORD handle, DWORD area, void* buffer, DWORD length) {
            return act("KraWriteStorageArea", number(handle) + " " + number(area) +
                                                  (buffer == nullptr ? " null " : " buffer ") +
                                                  number(length));
        };
        kra.readPatrolSetState = words<DWORD, DWORD>("KraReadPatrolSetState");
        kra.rohiSetState = words<DWORD, DWORD>("KraROHISetState");
        kra.refreshPartitionInfo = words<>("KraRefreshPartitionInfo");
    }

    // Returns only for FailsRecord; the other outcomes leave by an exception.
    _KRA_Error play(const Script& script) {
        CConsolidatedError error;
        switch (script.outcome) {
        case Outcome::ThrowsError:
            error.SetError(CConsolidatedError::IOCTL_ERROR_VERIFICATION_FAILED, ThrownMessage, ThrownDebug);
            throw error;
        case Outcome::ThrowsPointer: {
            // Allocated with new and thrown as a pointer, so whoever catches it owns it and must
            // delete it. Its code differs from that of the error thrown by value, which lets a
            // test tell the two apart.
            auto* thrown = new CConsolidatedError(CConsolidatedError::IOCTL_ERROR_OWNER_RELOCK);
            thrown->AddErrorMessage(ThrownMessage);
            thrown->AddDebugInformation(ThrownDebug);
            throw thrown;
        }
        case Outcome::ThrowsOther:
            throw std::runtime_error("scripted");
        case Outcome::FailsRecord:
            break;
        }
        // The status is first mapped to an error code and then converted to the C record, with the
        // record texts attached.
        error.SetError(CConsolidatedError::ZulStatusToErrorCode(script.status), RecordMessage, RecordDebug);
        return ConvertToKraError(error);
    }

    _KRA_Error answer(const std::string& function, std::uint32_t handle) {
        // Logged before the script is looked up, so calls that throw are in the log too. A call
        // for handle 5 reads "KraGetPortInfo 5", one without a handle just the function name.
        calls.push_back(handle == AnyHandle ? function : function + " " + std::to_string(handle));
        // A script for the exact handle wins over one for any handle. With port 5 scripted alone,
        // port 6 falls through to success; with both scripted, 5 gets its own outcome.
        for (std::uint32_t key : {handle, AnyHandle}) {
            auto scripted = scripts.find({function, key});
            if (scripted != scripts.end()) {
                return play(scripted->second);
            }
        }
        return _KRA_Error{};
    }

    // Runs before any logging, so a query with a wrong session leaves no entry in the logs.
    void checkSession(DWORD session) {
        if (session != sessionId) {
            throw std::logic_error("a query without the session of the load");
        }
    }

    KraHandleListFunction list(const std::string& function, const std::vector<std::uint32_t>& handles) {
        return [this, function, &handles](DWORD session, DWORD* list, DWORD* count) {
            checkSession(session);
            listCapacities.push_back(*count);
            _KRA_Error record = answer(function, AnyHandle);
            if (record.errorType != 0) {
                return record;
            }
            if (handles.size() > *count) {
                auto needed = neededCounts.find(function);
                *count = needed != neededCounts.end() ? needed->second
                                                      : static_cast<std::uint32_t>(handles.size());
                CConsolidatedError error(CConsolidatedError::ZUL_ERROR_BUFFER_TOO_SMALL);
                error.AddErrorMessage("Buffer to fill the handles was too small");
                return ConvertToKraError(error);
            }
            std::copy(handles.begin(), handles.end(), list);
            *count = static_cast<std::uint32_t>(handles.size());
            return record;
        };
    }

    template <typename Record, typename Fill>
    KraInfoFunction<Record> info(const std::string& function, Fill fill) {
        return [this, function, fill](DWORD session, DWORD handle, Record* record) {
            checkSession(session);
            for (const char* byte = reinterpret_cast<const char*>(record);
                 byte != reinterpret_cast<const char*>(record + 1); ++byte) {
                if (*byte != 0) {
                    throw std::logic_error("a record that is not zeroed");
                }
            }
            _KRA_Error answered = answer(function, handle);
            fill(*record, handle);
            return answered;
        };
    }

    // Keyed by function name and handle, where the handle may be AnyHandle or, for the RAID-level
    // query, a level.
    std::map<std::pair<std::string, std::uint32_t>, Script> scripts;
};

} // namespace ScriptedKraSupport
