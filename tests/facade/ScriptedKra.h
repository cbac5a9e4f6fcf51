// A scripted C API for the loader's tests: handle lists and records of each kind
// as a test sets them, and for any call (by function name and handle) one of the
// outcomes a real call can have: an error object thrown by value or by pointer,
// another exception, or a failing record. Every call is logged.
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

#include <cstdint>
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

// The callables in kra hold this object's address, and the list functions also hold references to
// its vectors. The object must therefore outlive every copy of kra that is still called.
class ScriptedKra {
public:
    ScriptedKra() {
        kra.initialize = [this] { return answer("KraInitialize", AnyHandle); };
        kra.finalize = [this] { return answer("KraFinalize", AnyHandle); };
        // The id is zeroed first and gets the real value on success alone, so a caller that goes
        // on after a failed open holds 0 and its next query is refused.
        kra.sessionOpen = [this](DWORD* id) {
            *id = 0;
            _KRA_Error record = answer("KraSessionOpen", AnyHandle);
            if (record.status == ZUL_STATUS_SUCCESS) {
                *id = sessionId;
            }
            return record;
        };
        kra.sessionClose = [this](DWORD id) {
            // Noted before the answer, so a close that is scripted to fail or throw is still
            // recorded with the id it was given.
            closedSessions.push_back(id);
            return answer("KraSessionClose", AnyHandle);
        };
        kra.getSystemInfo = [this](_KRA_SystemInfo* info) {
            // Set before answering, so the caller's record is filled even when the call then
            // fails.
            info->maxSessions = 10;
            return answer("KraGetSystemInfo", AnyHandle);
        };
        kra.getStorageFilterInfo = [this](_KRA_StorageFilterInfo* info) {
            info->isPresent = storageFilterPresent;
            return answer("KraGetStorageFilterInfo", AnyHandle);
        };
        // The vector is passed by reference and is still empty here; handles that a test adds
        // later are seen by the call.
        kra.getControllerHandles = list("KraGetControllerHandles", controllers);
        // The small function writes the asked handle into the record, so a test can tell which
        // call a converted record came from.
        kra.getControllerInfo = info<_KRA_ControllerInfo>("KraGetControllerInfo",
                                                          [](_KRA_ControllerInfo& r, std::uint32_t h) { r.controllerHandle = h; });
        kra.getArrayHandles = list("KraGetArrayHandles", arrays);
        kra.getArrayInfo =
            info<_KRA_ArrayInfo>("KraGetArrayInfo", [](_KRA_ArrayInfo& r, std::uint32_t h) { r.arrayHandle = h; });
        kra.getEndDeviceHandles = list("KraGetEndDeviceHandles", endDevices);
        kra.getEndDeviceInfo = info<_KRA_EndDeviceInfo>(
            "KraGetEndDeviceInfo", [](_KRA_EndDeviceInfo& r, std::uint32_t h) { r.endDeviceHandle = h; });
        kra.getPortHandles = list("KraGetPortHandles", ports);
        kra.getPortInfo =
            info<_KRA_PortInfo>("KraGetPortInfo", [](_KRA_PortInfo& r, std::uint32_t h) { r.portHandle = h; });
        kra.getPhyHandles = list("KraGetPhyHandles", phys);
        kra.getPhyInfo = info<_KRA_PhyInfo>("KraGetPhyInfo", [](_KRA_PhyInfo& r, std::uint32_t h) { r.phyHandle = h; });
        kra.getRaidInfoHandles = list("KraGetRaidInfoHandles", raidInfos);
        kra.getRaidInfo =
            info<_KRA_RaidInfo>("KraGetRaidInfo", [](_KRA_RaidInfo& r, std::uint32_t h) { r.raidHandle = h; });
        kra.getVolumeHandles = list("KraGetVolumeHandles", volumes);
        kra.getVolumeInfo =
            info<_KRA_VolumeInfo>("KraGetVolumeInfo", [](_KRA_VolumeInfo& r, std::uint32_t h) { r.volumeHandle = h; });
        // Works on its own rather than through info(): the level is the script key, and the call
        // is logged in askedLevels instead of calls.
        kra.getRaidLevelInfo = [this](DWORD session, DWORD handle, _KRA_RaidLevel level,
                                      _KRA_RaidLevelInfo* record) {
            checkSession(session);
            askedLevels.push_back(level);
            auto scripted = scripts.find({"KraGetRaidLevelInfo", static_cast<std::uint32_t>(level)});
            if (scripted != scripts.end()) {
                // A scripted failure leaves the caller's level record untouched.
                return play(scripted->second);
            }
            // A level in neither set gets 0 in both words and still succeeds; the conversion then
            // makes no record of it.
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

    std::vector<std::string> calls;              // "Function" or "Function handle"
    // A caller that retries with a larger buffer leaves one entry per attempt, which shows how it
    // grew the buffer.
    std::vector<std::uint32_t> listCapacities;   // of every handle-list call, in order
    std::vector<std::uint32_t> askedLevels;      // of every RAID-level call, in order
    std::vector<std::uint32_t> closedSessions;

private:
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

    // The reference to handles is kept inside the returned callable, so it must be a member of
    // this object and never a temporary. The function name is copied.
    KraHandleListFunction list(const std::string& function, const std::vector<std::uint32_t>& handles) {
        return [this, function, &handles](DWORD session, DWORD* list, DWORD* count) {
            checkSession(session);
            // On entry count is the room in the caller's buffer; it has to be saved here because
            // it is overwritten below.
            listCapacities.push_back(*count);
            _KRA_Error record = answer(function, AnyHandle);
            // A scripted failure returns with both the buffer and the count as the caller left
            // them.
            if (record.errorType != 0) {
                return record;
            }
            // Nothing is copied when the buffer is too small. Three handles offered room for two
            // set the count to 3 and return the error; an entry in neededCounts replaces that 3,
            // for instance with a count that is again too low. An exact fit is accepted.
            if (handles.size() > *count) {
                auto needed = neededCounts.find(function);
                *count = needed != neededCounts.end() ? needed->second : static_cast<std::uint32_t>(handles.size());
                CConsolidatedError error(CConsolidatedError::ZUL_ERROR_BUFFER_TOO_SMALL);
                error.AddErrorMessage("Buffer to fill the handles was too small");
                return ConvertToKraError(error);
            }
            // An empty list copies nothing and succeeds with a count of 0.
            std::copy(handles.begin(), handles.end(), list);
            *count = static_cast<std::uint32_t>(handles.size());
            return record;
        };
    }

    template <typename Record, typename Fill> KraInfoFunction<Record> info(const std::string& function, Fill fill) {
        return [this, function, fill](DWORD session, DWORD handle, Record* record) {
            checkSession(session);
            // Looks at every byte of the record, padding included, so the caller must clear the
            // whole record before each query and cannot reuse a filled one.
            for (const char* byte = reinterpret_cast<const char*>(record);
                 byte != reinterpret_cast<const char*>(record + 1); ++byte) {
                if (*byte != 0) {
                    throw std::logic_error("a record that is not zeroed");
                }
            }
            _KRA_Error answered = answer(function, handle);
            // Comes after the answer: if that throws, the record stays zeroed, while a failing
            // record that is returned still leaves the handle filled in.
            fill(*record, handle);
            return answered;
        };
    }

    // Keyed by function name and handle, where the handle may be AnyHandle or, for the RAID-level
    // query, a level.
    std::map<std::pair<std::string, std::uint32_t>, Script> scripts;
};

} // namespace ScriptedKraSupport
