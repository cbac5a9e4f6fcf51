// Loading and updating the picture against a scripted C API: what each failure
// leaves out, the exact lines it adds, and the walk that goes on around it.
#include "ResultReading.h"
#include "ScriptedKra.h"

#include "facade/ManagedArrayInfo.h"
#include "facade/ManagedControllerInfo.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedPhyInfo.h"
#include "facade/ManagedPortInfo.h"
#include "facade/ManagedRaidInfo.h"
#include "facade/ManagedStorageFilterInfo.h"
#include "facade/ManagedSystemInfo.h"
#include "facade/ManagedVolumeInfo.h"
#include "facade/PictureLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using AxoData::ErrorList;
using AxoData::managed_RaidInfo;
using AxoData::managed_RaidLevel;
using AxoData::PictureLoader;
using AxoData::ResultDictionary;
using ScriptedKraSupport::Outcome;
using ScriptedKraSupport::ScriptedKra;
using testing::ElementsAre;
using CE = CConsolidatedError;

using FacadeTestSupport::endsWith;
using FacadeTestSupport::errorsOf;
using FacadeTestSupport::u16;

// Returns the keys in the dictionary's own iteration order. The tests compare them as an exact
// sequence, with the fixed keys -2 and -1 first, then 0 for the error list, then the handles. A
// complete list of keys also shows that nothing unexpected was stored.
std::vector<std::int32_t> keysOf(const ResultDictionary& result) {
    std::vector<std::int32_t> keys;
    for (const auto& entry : result) {
        keys.push_back(entry.first);
    }
    return keys;
}

// A missing key gives null, but an entry of another type makes any_cast throw, so a record that
// comes back also proves which kind was stored under the key. Tests that dereference the result at
// once rely on the key being there.
template <typename Record>
std::shared_ptr<Record> recordAt(const ResultDictionary& result, std::int32_t key) {
    auto entry = result.find(key);
    if (entry == result.end()) {
        return nullptr;
    }
    return std::any_cast<std::shared_ptr<Record>>(entry->second);
}

// Loads or updates through a new loader.
bool run(ScriptedKra& kra, ResultDictionary& result, bool load) {
    // The loader lives only for this call, so nothing it holds can carry over from one case of a
    // loop to the next. Tests that call a loader twice, or need its other methods, build their
    // own.
    PictureLoader loader(kra.kra);
    return load ? loader.Load(result) : loader.Update(result);
}

// One object of every kind, handles 1 to 7.
void fillOneOfEach(ScriptedKra& kra) {
    // The handles must differ because records of all kinds share one dictionary, keyed by handle.
    // They also follow the order in which the loader walks the kinds, so a missing key tells which
    // step was left out: without 4, for example, the ports were skipped.
    kra.controllers = {1};
    kra.arrays = {2};
    kra.endDevices = {3};
    kra.ports = {4};
    kra.phys = {5};
    kra.raidInfos = {6};
    kra.volumes = {7};
}

// With nothing scripted, the walk finds no handles, and that counts as success. Load still stores
// the system info under -1 and the storage filter info under -2, while Update has nothing to
// store. Neither run adds key 0, which is where the error list would be.
TEST(PictureLoader, AMachineWithoutControllersGivesTheTwoFixedKeysOnLoadAndNothingOnUpdate) {
    ScriptedKra kra;
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    result[99] = 1; // an old dictionary is replaced
    EXPECT_TRUE(loader.Load(result));
    EXPECT_THAT(keysOf(result), ElementsAre(-2, -1));
    EXPECT_EQ(recordAt<AxoData::managed_SystemInfo>(result, -1)->maxSessions, 10u);
    EXPECT_FALSE(recordAt<AxoData::managed_StorageFilterInfo>(result, -2)->isPresent);

    // Uses the dictionary that Load has just filled, so an empty result shows that Update also
    // discards what was there before.
    EXPECT_TRUE(loader.Update(result));
    EXPECT_TRUE(result.empty());
}

// The full call list pins the order. The system info is read before the session opens, which is
// why it survives a failed open. A kind's records are read right after its handle list, and the
// storage filter info comes last, still inside the session.
TEST(PictureLoader, LoadCallsEveryKindInOrderInOneSessionAndClosesIt) {
    ScriptedKra kra;
    fillOneOfEach(kra);
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    ASSERT_TRUE(loader.Load(result));
    EXPECT_THAT(kra.calls, ElementsAre("KraGetSystemInfo", "KraSessionOpen", "KraGetControllerHandles",
                                       "KraGetControllerInfo 1", "KraGetArrayHandles", "KraGetArrayInfo 2",
                                       "KraGetEndDeviceHandles", "KraGetEndDeviceInfo 3", "KraGetPortHandles",
                                       "KraGetPortInfo 4", "KraGetPhyHandles", "KraGetPhyInfo 5",
                                       "KraGetRaidInfoHandles", "KraGetRaidInfo 6", "KraGetVolumeHandles",
                                       "KraGetVolumeInfo 7", "KraGetStorageFilterInfo", "KraSessionClose"));
    // This 7 is the number of the scripted session and has nothing to do with volume handle 7. One
    // entry means the session was closed exactly once.
    EXPECT_THAT(kra.closedSessions, ElementsAre(7u));
    EXPECT_THAT(keysOf(result), ElementsAre(-2, -1, 1, 2, 3, 4, 5, 6, 7));
    // Reads the handle back out of the typed records. The keys alone would not show that, say, key
    // 4 holds a port record rather than one of another kind.
    EXPECT_EQ(recordAt<AxoData::managed_ControllerInfo>(result, 1)->controllerHandle, 1u);
    EXPECT_EQ(recordAt<AxoData::managed_ArrayInfo>(result, 2)->arrayHandle, 2u);
    EXPECT_EQ(recordAt<AxoData::managed_EndDeviceInfo>(result, 3)->endDeviceHandle, 3u);
    EXPECT_EQ(recordAt<AxoData::managed_PortInfo>(result, 4)->portHandle, 4u);
    EXPECT_EQ(recordAt<AxoData::managed_PhyInfo>(result, 5)->phyHandle, 5u);
    EXPECT_EQ(recordAt<managed_RaidInfo>(result, 6)->raidHandle, 6u);
    EXPECT_EQ(recordAt<AxoData::managed_VolumeInfo>(result, 7)->volumeHandle, 7u);
    // The first request for a handle list offers room for 270 handles, whichever kind it is for.
    // The matcher would also accept an empty list, but the call order checked above already shows
    // that the seven requests took place.
    EXPECT_THAT(kra.listCapacities, testing::Each(270u));
}

// The seven handle kinds are read as in Load, but the two machine-wide records are not. The call
// counts matter besides the keys: they show that the functions are not called at all, rather than
// called and their results dropped.
TEST(PictureLoader, UpdateLeavesOutTheSystemAndStorageFilterInfo) {
    ScriptedKra kra;
    fillOneOfEach(kra);
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    ASSERT_TRUE(loader.Update(result));
    EXPECT_THAT(keysOf(result), ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_EQ(std::count(kra.calls.begin(), kra.calls.end(), "KraGetSystemInfo"), 0);
    EXPECT_EQ(std::count(kra.calls.begin(), kra.calls.end(), "KraGetStorageFilterInfo"), 0);
}

// Handles are unsigned 32-bit numbers and dictionary keys are signed. 0x80000001 is 2147483649, so
// its key is 2147483649 - 4294967296 = -2147483647. The record itself keeps the unsigned handle.
// Code that looks up a record must make the same cast.
TEST(PictureLoader, AHandleAboveTheSignedRangeIsStoredUnderItsBitPattern) {
    ScriptedKra kra;
    kra.volumes = {0x80000001u};
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    ASSERT_TRUE(loader.Update(result));
    EXPECT_EQ(
        recordAt<AxoData::managed_VolumeInfo>(result, static_cast<std::int32_t>(0x80000001u))->volumeHandle,
        0x80000001u);
}

// The expected texts are spelled out for both entry points because they differ in more than the
// method name: the Load message ends with a full stop and the Update message does not.
struct SessionCase {
    const char* name;
    bool load;
    const char* message;
    const char* debug;
};

// Load has already stored the system info when the open fails, so it leaves keys -1 and 0. Update
// does not read the system info and leaves only 0. In both cases the seven kinds are skipped
// although the script has an object of each.
TEST(PictureLoader, ASessionThatCannotOpenLeavesOnlyTheSystemInfoAndOneError) {
    for (const SessionCase& sessionCase :
         {SessionCase{"Load", true, "Could Not Open KRA Session.",
                      "KRA KraSessionOpen Error in AxoData::AxoDataSource::Load"},
          SessionCase{"Update", false, "Could Not Open KRA Session",
                      "KRA KraSessionOpen Error in AxoData::AxoDataSource::Update"}}) {
        SCOPED_TRACE(sessionCase.name);
        ScriptedKra kra;
        fillOneOfEach(kra);
        kra.Fail("KraSessionOpen", Outcome::FailsRecord, ScriptedKraSupport::AnyHandle,
                 ZUL_STATUS_NOT_INITIALIZED);
        ResultDictionary result;
        EXPECT_FALSE(run(kra, result, sessionCase.load));
        EXPECT_EQ(keysOf(result),
                  sessionCase.load ? std::vector<std::int32_t>({-1, 0}) : std::vector<std::int32_t>({0}));
        const ErrorList& errors = errorsOf(result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->ErrorType, 4);
        // The managed error code is signed, so the expected unsigned value is cast to keep its
        // bits. Without the cast the comparison would mix signed and unsigned numbers.
        EXPECT_EQ(errors[0]->ErrorCode, static_cast<std::int32_t>(0xA001000C));
        // The record's message (not its code string) and debug text, then the facade's lines.
        EXPECT_EQ(errors[0]->ErrorMessage,
                  u16(std::string(ScriptedKraSupport::RecordMessage) + "\n" + sessionCase.message));
        EXPECT_EQ(errors[0]->DebugInformation,
                  u16(std::string(ScriptedKraSupport::RecordDebug) + "\n" + sessionCase.debug));
        // No session was opened, so there is none to close. A close at this point would pass on a
        // session number that the API did not hand out.
        EXPECT_TRUE(kra.closedSessions.empty());
        EXPECT_EQ(std::count(kra.calls.begin(), kra.calls.end(), "KraGetControllerHandles"), 0);
    }
}

// The status in the failing record must reach the managed error unchanged enough for IsBusyError
// to recognise it. Callers can then tell a busy driver from other reasons for a failed open.
TEST(PictureLoader, ABusyDriverDuringTheSessionOpenIsABusyError) {
    ScriptedKra kra;
    kra.Fail("KraSessionOpen", Outcome::FailsRecord, ScriptedKraSupport::AnyHandle, ZUL_STATUS_DRIVER_BUSY);
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    EXPECT_FALSE(loader.Load(result));
    ASSERT_EQ(errorsOf(result).size(), 1u);
    EXPECT_TRUE(errorsOf(result)[0]->IsBusyError());
}

// An exception from the open must not escape from Load. It ends the same way as a failing record:
// Load returns false, the system info stays, and one error is stored under key 0. The storage
// filter info is missing too, because it is read inside the session.
TEST(PictureLoader, ASessionOpenThatThrowsIsRecordedAndSkipsTheQueries) {
    for (Outcome outcome : {Outcome::ThrowsError, Outcome::ThrowsPointer, Outcome::ThrowsOther}) {
        ScriptedKra kra;
        fillOneOfEach(kra);
        kra.Fail("KraSessionOpen", outcome);
        PictureLoader loader(kra.kra);
        ResultDictionary result;
        EXPECT_FALSE(loader.Load(result));
        EXPECT_THAT(keysOf(result), ElementsAre(-1, 0));
        ASSERT_EQ(errorsOf(result).size(), 1u);
        // Only the ending is compared, because the text in front of it depends on what was thrown.
        EXPECT_TRUE(endsWith(errorsOf(result)[0]->ErrorMessage, u"Could Not Open KRA Session."));
    }
}

// The names in one kind's texts.
struct Kind {
    // Named in the debug text as the method that made the call, for the handle list as well as for
    // the single records.
    const char* getter;
    const char* handleList;
    const char* info;
    // Ends the message when the handle list call throws an error object or a pointer to one.
    // handlesMessage takes its place when the call returns a failing record.
    const char* caughtHandlesMessage;
    const char* handlesMessage;
    const char* noun;
    // A pointer to a member, so a test can reach this kind's handle list in whichever ScriptedKra
    // it has just built, with (kra.*kind.handles).
    std::vector<std::uint32_t> ScriptedKra::*handles;
};

// The texts are written out instead of being built from the noun, because they don't follow one
// pattern: the controller row has "controller device handles" in one text and "controller
// handles." in the other, and the phy row changes its capital letter. The list is built once, on
// the first call, and later calls return the same one.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"GetControllerInfo", "KraGetControllerHandles", "KraGetControllerInfo",
         "Could not get controller device handles", "Could not get controller handles.", "controller",
         &ScriptedKra::controllers},
        {"GetArrayInfo", "KraGetArrayHandles", "KraGetArrayInfo", "Could not get array handles",
         "Could not get array handles.", "array", &ScriptedKra::arrays},
        {"GetEndDeviceInfo", "KraGetEndDeviceHandles", "KraGetEndDeviceInfo",
         "Could not get end device handles", "Could not get end device handles.", "end device",
         &ScriptedKra::endDevices},
        {"GetPortInfo", "KraGetPortHandles", "KraGetPortInfo", "Could not get port handles",
         "Could not get port handles.", "port", &ScriptedKra::ports},
        {"GetPhyInfo", "KraGetPhyHandles", "KraGetPhyInfo", "Could not get Phy handles",
         "Could not get phy handles.", "phy", &ScriptedKra::phys},
        {"GetRaidInfo", "KraGetRaidInfoHandles", "KraGetRaidInfo", "Could not get RAID information handles",
         "Could not get RAID information handles.", "RAID", &ScriptedKra::raidInfos},
        {"GetVolumeInfo", "KraGetVolumeHandles", "KraGetVolumeInfo", "Could not get volume info handles",
         "Could not get volume handles.", "volume", &ScriptedKra::volumes},
    };
    return all;
}

// The lines an error ends with, by outcome, as they arrive in the AxoError.
struct Lines {
    std::string message;
    std::string debug;
};

// A failing record's message begins with this code text when it comes from a query. A failed
// session open is the exception: its message starts directly with the record's message.
std::string recordCodeString() {
    return CE(CE::ZUL_ERROR_FAILED).ErrorCodeStringText();
}

// Builds the whole expected text, not just the facade's part: first what the API supplied, then
// the facade's line, joined by a newline. For ports and a thrown error object the debug text ends
// with "Exception thrown by KraGetPortHandles() in AxoData::AxoDataSource::GetPortInfo".
Lines expectedHandleListLines(const Kind& kind, Outcome outcome) {
    const std::string method = std::string("() in AxoData::AxoDataSource::") + kind.getter;
    switch (outcome) {
    case Outcome::ThrowsError:
        return {std::string(ScriptedKraSupport::ThrownMessage) + "\n" + kind.caughtHandlesMessage,
                std::string(ScriptedKraSupport::ThrownDebug) + "\nException thrown by " + kind.handleList +
                    method};
    case Outcome::ThrowsPointer:
        return {std::string(ScriptedKraSupport::ThrownMessage) + "\n" + kind.caughtHandlesMessage,
                std::string(ScriptedKraSupport::ThrownDebug) + "\nException thrown by " + kind.handleList +
                    method};
    case Outcome::ThrowsOther:
        // Nothing is known about an exception of another type, so the message has only the
        // facade's line and the debug text is empty. The kind's own handle messages are not used
        // here.
        return {std::string("Unknown fault or exception in ") + kind.handleList + "().", ""};
    // Leaves the switch for the return below it, so every outcome is named in the switch and the
    // function still ends with a return.
    case Outcome::FailsRecord:
        break;
    }
    return {recordCodeString() + "\n" + ScriptedKraSupport::RecordMessage + "\n" + kind.handlesMessage,
            std::string(ScriptedKraSupport::RecordDebug) + "\nError returned by " + kind.handleList + method};
}

// The same scheme as for handle lists, with the handle in the message: "Could not get port
// information for handle 20." for a port. The texts are compared character by character, so the
// differences between the outcomes count. Only the thrown error objects end the message with an
// extra newline, and their debug text has no " in " after the parentheses.
Lines expectedRecordLines(const Kind& kind, Outcome outcome, std::uint32_t handle) {
    const std::string line =
        std::string("Could not get ") + kind.noun + " information for handle " + std::to_string(handle) + ".";
    switch (outcome) {
    case Outcome::ThrowsError:
    case Outcome::ThrowsPointer:
        return {std::string(ScriptedKraSupport::ThrownMessage) + "\n" + line + "\n",
                std::string(ScriptedKraSupport::ThrownDebug) + "\nExcpetion thrown in " + kind.info +
                    "()AxoData::AxoDataSource::" + kind.getter};
    case Outcome::ThrowsOther:
        return {std::string("Unknown fault or exception in ") + kind.info + "()\n" + line, ""};
    case Outcome::FailsRecord:
        break;
    }
    return {recordCodeString() + "\n" + ScriptedKraSupport::RecordMessage + "\n" + line,
            std::string(ScriptedKraSupport::RecordDebug) + "\nError returned by " + kind.info +
                "() in AxoData::AxoDataSource::" + kind.getter};
}

// The object thrown directly and the one thrown by pointer have different codes, so a handler that
// mixed them up or replaced the code would be noticed. An unknown exception has no code of its own
// and gets the general failure code, the same as the scripted failing record.
std::int32_t expectedCode(Outcome outcome) {
    switch (outcome) {
    case Outcome::ThrowsError:
        return static_cast<std::int32_t>(CE::IOCTL_ERROR_VERIFICATION_FAILED);
    case Outcome::ThrowsPointer:
        return static_cast<std::int32_t>(CE::IOCTL_ERROR_OWNER_RELOCK);
    default:
        return static_cast<std::int32_t>(CE::ZUL_ERROR_FAILED);
    }
}

// The tests below loop over this list. A new outcome has to be added here and in the functions
// above that choose texts and codes by outcome.
const Outcome allOutcomes[] = {Outcome::ThrowsError, Outcome::ThrowsPointer, Outcome::ThrowsOther,
                               Outcome::FailsRecord};

// Used only in trace messages, so that a failed check inside the nested loops says which outcome
// it belongs to.
const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::ThrowsError:
        return "thrown error object";
    case Outcome::ThrowsPointer:
        return "error object thrown by pointer";
    case Outcome::ThrowsOther:
        return "other exception";
    case Outcome::FailsRecord:
        break;
    }
    return "failing record";
}

// Expects exactly one error. The size check has to be an assertion because errors[0] is read right
// after it, but it only ends this helper: the calling test goes on with its next case. Type 4 is
// expected for all four outcomes.
void expectLines(const ErrorList& errors, Outcome outcome, const Lines& lines) {
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->ErrorType, 4);
    EXPECT_EQ(errors[0]->ErrorCode, expectedCode(outcome));
    EXPECT_EQ(errors[0]->ErrorMessage, u16(lines.message));
    EXPECT_EQ(errors[0]->DebugInformation, u16(lines.debug));
}

// Seven kinds times four outcomes gives 28 runs, each with a new script. The failing list costs
// only its own kind: the kinds before and after it in the walk are still read, and the run returns
// false.
TEST(PictureLoader, AFailedHandleListLeavesOutItsKindOnlyWithTheKindsLines) {
    for (const Kind& kind : kinds()) {
        for (Outcome outcome : allOutcomes) {
            SCOPED_TRACE(testing::Message() << kind.handleList << ", " << outcomeName(outcome));
            ScriptedKra kra;
            fillOneOfEach(kra);
            kra.Fail(kind.handleList, outcome);
            ResultDictionary result;
            EXPECT_FALSE(run(kra, result, false));
            // Takes the handle that should be missing from the script itself. When the port list
            // fails, for example, this is 4, and the loop then expects keys 1 to 3 and 5 to 7.
            const std::int32_t missing = static_cast<std::int32_t>((kra.*kind.handles)[0]);
            for (std::int32_t key = 1; key <= 7; ++key) {
                EXPECT_EQ(result.count(key), key == missing ? 0u : 1u) << key;
            }
            // A missing key could also come from a record that was read and then lost. The count
            // shows that the info function was not called for that handle.
            EXPECT_EQ(std::count(kra.calls.begin(), kra.calls.end(),
                                 std::string(kind.info) + " " + std::to_string(missing)),
                      0);
            expectLines(errorsOf(result), outcome, expectedHandleListLines(kind, outcome));
        }
    }
}

// The kind under test has three handles, for ports 4, 20 and 21, and only 20 fails. Key 21 shows
// that the loader goes on with the rest of the list after a failure, and key 4 that what was read
// before it stays.
TEST(PictureLoader, AFailedRecordLeavesOutThatHandleOnlyWithTheKindsLines) {
    for (const Kind& kind : kinds()) {
        for (Outcome outcome : allOutcomes) {
            SCOPED_TRACE(testing::Message() << kind.info << ", " << outcomeName(outcome));
            ScriptedKra kra;
            fillOneOfEach(kra);
            (kra.*kind.handles).push_back(20);
            (kra.*kind.handles).push_back(21);
            // The third argument limits the failure to handle 20. The session cases pass AnyHandle
            // instead, since an open has no object handle to match.
            kra.Fail(kind.info, outcome, 20);
            ResultDictionary result;
            EXPECT_FALSE(run(kra, result, false));
            EXPECT_THAT(keysOf(result), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 21));
            expectLines(errorsOf(result), outcome, expectedRecordLines(kind, outcome, 20));
        }
    }
}

// These two records have no handle list and fixed keys, so the texts by kind do not fit them. When
// the call returns a failing record, the facade adds a line to the debug text only, and the
// message stays as the code text and the record's own message.
TEST(PictureLoader, TheSystemAndStorageFilterInfoHaveTheirOwnLines) {
    struct Case {
        const char* function;
        std::int32_t key;
        Lines caught;
        Lines other;
        Lines record;
    };
    const std::string thrown = std::string(ScriptedKraSupport::ThrownMessage) + "\n";
    const std::string thrownDebug = std::string(ScriptedKraSupport::ThrownDebug) + "\n";
    const std::string record = recordCodeString() + "\n" + ScriptedKraSupport::RecordMessage;
    const std::string recordDebug = std::string(ScriptedKraSupport::RecordDebug) + "\n";
    const Case cases[] = {
        {"KraGetSystemInfo",
         -1,
         {thrown + "Could not get system information",
          thrownDebug + "KraGetSystemInfo()  error in AxoData::AxoDataSource::GetSystemInfo"},
         {"Unknown fault or exception in KraGetSystemInfo().", ""},
         {record,
          recordDebug + "Error returned by KraGetSystemInfo() in AxoData::AxoDataSource::GetSystemInfo"}},
        {"KraGetStorageFilterInfo",
         -2,
         {thrown + "Could not get storage filter information",
          thrownDebug + "KRA error in AxoData::AxoDataSource::GetStorageFilterInfo"},
         {"Unknown fault or exception in KraGetStorageFilterInfo().", ""},
         {record, recordDebug + "Error returned by KRA in AxoData::AxoDataSource::GetStorageFilterInfo"}},
    };
    for (const Case& testCase : cases) {
        for (Outcome outcome : allOutcomes) {
            SCOPED_TRACE(testing::Message() << testCase.function << ", " << outcomeName(outcome));
            ScriptedKra kra;
            fillOneOfEach(kra);
            kra.Fail(testCase.function, outcome);
            ResultDictionary result;
            // Runs Load, because Update calls neither of the two functions and would succeed.
            EXPECT_FALSE(run(kra, result, true));
            EXPECT_EQ(result.count(testCase.key), 0u);
            EXPECT_EQ(result.size(), 9u); // the other fixed key, the seven records and the errors
            // The two outcomes that throw an error object share the caught lines. They still
            // differ in the code, which expectLines checks by outcome.
            const Lines& lines = outcome == Outcome::ThrowsOther   ? testCase.other
                                 : outcome == Outcome::FailsRecord ? testCase.record
                                                                   : testCase.caught;
            expectLines(errorsOf(result), outcome, lines);
        }
    }
}

// As with the phy counters, the word counts as set for a value other than 1, so the conversion has
// to test for non-zero.
TEST(PictureLoader, AStorageFilterWordOtherThanZeroReadsAsPresent) {
    ScriptedKra kra;
    kra.storageFilterPresent = 2;
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    ASSERT_TRUE(loader.Load(result));
    EXPECT_TRUE(recordAt<AxoData::managed_StorageFilterInfo>(result, -2)->isPresent);
}

// The first request has room for 270 handles and fails with the needed count of 400, and the
// second gets exactly that much room. The failed first request is part of the normal course:
// Update returns true and no error entry joins the 400 records.
TEST(PictureLoader, AKindOfMoreThan270ObjectsIsAskedAgainOnceWithTheRoomItNeeds) {
    ScriptedKra kra;
    kra.endDevices.resize(400);
    // Gives handles 100 to 499, all different. Repeated handles would share keys and the result
    // would hold fewer than 400 entries.
    std::iota(kra.endDevices.begin(), kra.endDevices.end(), 100u);
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    EXPECT_TRUE(loader.Update(result));
    EXPECT_EQ(result.size(), 400u);
    EXPECT_EQ(recordAt<AxoData::managed_EndDeviceInfo>(result, 499)->endDeviceHandle, 499u);
    // One number per request, in walk order: controllers, arrays, end devices twice, ports, phys,
    // RAID infos and volumes. The larger room is not kept for the later kinds, which start again
    // at 270.
    EXPECT_THAT(kra.listCapacities, ElementsAre(270u, 270u, 270u, 400u, 270u, 270u, 270u, 270u));
}

// A repeat is worth making only if the count written back is larger than the first list and within
// HandleListLimit. The three blocks cover a repeat that still falls short, a count that is too
// small to explain the failure, and one that is too large to allocate for. All of them must end
// with one recorded error and no endless asking.
TEST(PictureLoader, ATooSmallListIsRecordedWhenTheSecondAskFailsOrNoMoreRoomIsNeeded) {
    {
        SCOPED_TRACE("the second ask fails too");
        ScriptedKra kra;
        // All 300 entries are the same handle because only their number matters: the list request
        // fails, so no volume record is read.
        kra.volumes.assign(300, 5);
        kra.neededCounts["KraGetVolumeHandles"] = 290; // as if the list grew in between
        PictureLoader loader(kra.kra);
        ResultDictionary result;
        EXPECT_FALSE(loader.Update(result));
        EXPECT_TRUE(keysOf(result) == std::vector<std::int32_t>{0});
        ASSERT_EQ(errorsOf(result).size(), 1u);
        EXPECT_EQ(errorsOf(result)[0]->ErrorCode, static_cast<std::int32_t>(CE::ZUL_ERROR_BUFFER_TOO_SMALL));
        // The script asks for 290 but holds 300, so the second request with room for 290 fails as
        // well. There is no third request: seven first requests and one repeat make eight numbers.
        EXPECT_THAT(kra.listCapacities, ElementsAre(270u, 270u, 270u, 270u, 270u, 270u, 270u, 290u));
    }
    {
        SCOPED_TRACE("the count written back fits the first list");
        ScriptedKra kra;
        kra.volumes.assign(300, 5);
        // A count of 12 would fit the 270 already offered, so a repeat could not help. Seven
        // requests in all, one per kind, show that none was made.
        kra.neededCounts["KraGetVolumeHandles"] = 12;
        PictureLoader loader(kra.kra);
        ResultDictionary result;
        EXPECT_FALSE(loader.Update(result));
        ASSERT_EQ(errorsOf(result).size(), 1u);
        EXPECT_TRUE(endsWith(errorsOf(result)[0]->ErrorMessage, u"Could not get volume handles."));
        EXPECT_EQ(kra.listCapacities.size(), 7u);
    }
    {
        SCOPED_TRACE("a count beyond any machine");
        ScriptedKra kra;
        kra.volumes.assign(300, 5);
        // One above the limit, the smallest count that must be refused. The loader records the
        // failure without making a list of that size.
        kra.neededCounts["KraGetVolumeHandles"] = PictureLoader::HandleListLimit + 1;
        PictureLoader loader(kra.kra);
        ResultDictionary result;
        EXPECT_FALSE(loader.Update(result));
        ASSERT_EQ(errorsOf(result).size(), 1u);
        EXPECT_EQ(kra.listCapacities.size(), 7u);
    }
}

// The second 3 in the list adds no error and does not stop the loop: Update returns true, and 30
// is stored along with one entry for 3.
TEST(PictureLoader, AHandleListedTwiceKeepsItsFirstRecordAndTheRestIsRead) {
    ScriptedKra kra;
    fillOneOfEach(kra);
    kra.endDevices = {3, 30, 3};
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    EXPECT_TRUE(loader.Update(result));
    EXPECT_THAT(keysOf(result), ElementsAre(1, 2, 3, 4, 5, 6, 7, 30));
}

// The level values in the order in which the loader asks for them within one RAID info. They are
// written as numbers, not taken from the enum, so the test does not change along with it.
std::vector<std::uint32_t> levelValuesAscending() {
    return {0, 1, 2, 4, 8, 16, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
}

// A level is kept if it is supported or created. With Raid0, Raid1 and Raid5 supported and Raid1
// and Raid10 created, four levels stay, and Raid1, which is in both lists, appears once.
TEST(PictureLoader, EachRaidInfoGetsTheLevelsItsControllerSupportsOrUses) {
    ScriptedKra kra;
    kra.raidInfos = {6, 16};
    kra.supportedLevels = {Raid0, Raid1, Raid5};
    kra.createdLevels = {Raid1, Raid10};
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    ASSERT_TRUE(loader.Update(result));
    std::vector<std::uint32_t> asked = levelValuesAscending();
    asked.insert(asked.end(), asked.begin(), asked.end());
    EXPECT_EQ(kra.askedLevels, asked); // RaidUnknown is never asked for

    for (std::int32_t handle : {6, 16}) {
        auto raidInfo = recordAt<managed_RaidInfo>(result, handle);
        ASSERT_NE(raidInfo, nullptr);
        std::vector<managed_RaidLevel> levels;
        for (const auto& [level, info] : raidInfo->raidLevelInfo) {
            levels.push_back(level);
            EXPECT_EQ(info->raidLevel, level);
            EXPECT_EQ(info->minDisks, static_cast<std::uint32_t>(handle)); // from this RAID info's own calls
        }
        // Raid10 stands before Raid5 because the levels come in the order of iteration, not by the
        // number in the name.
        EXPECT_THAT(levels, ElementsAre(managed_RaidLevel::Raid0, managed_RaidLevel::Raid1,
                                        managed_RaidLevel::Raid10, managed_RaidLevel::Raid5));
    }
}

// The value gets no special filter: if the API reports it as supported, it is stored like the
// other levels.
TEST(PictureLoader, RaidInvalidIsKeptOnlyWhenReportedSupported) {
    ScriptedKra kra;
    kra.raidInfos = {6};
    kra.supportedLevels = {RaidInvalid};
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    ASSERT_TRUE(loader.Update(result));
    EXPECT_EQ(recordAt<managed_RaidInfo>(result, 6)->raidLevelInfo.count(managed_RaidLevel::RaidInvalid), 1u);
}

// One failed level makes Update return false, but the RAID info itself and its other levels
// remain. Of the four supported levels only Raid5 is missing, which leaves three.
TEST(PictureLoader, AFailedRaidLevelIsRecordedAndTheLevelsThatSucceededStay) {
    // The message gives the level as its number, 8 for Raid5, and then the handle of the RAID
    // info. The two are easily confused when both are small numbers.
    const std::string lines =
        "Could not get RAID Level information for RAID Level 8.\n\nRaid Info handle = 6.\n";
    for (Outcome outcome : allOutcomes) {
        SCOPED_TRACE(outcomeName(outcome));
        ScriptedKra kra;
        kra.raidInfos = {6};
        kra.supportedLevels = {Raid0, Raid1, Raid5, RaidSDR0};
        // For this function the third argument is the level that fails, not an object handle.
        kra.Fail("KraGetRaidLevelInfo", outcome, Raid5);
        PictureLoader loader(kra.kra);
        ResultDictionary result;
        EXPECT_FALSE(loader.Update(result));
        auto raidInfo = recordAt<managed_RaidInfo>(result, 6);
        ASSERT_NE(raidInfo, nullptr);
        EXPECT_EQ(raidInfo->raidLevelInfo.size(), 3u);
        EXPECT_EQ(raidInfo->raidLevelInfo.count(managed_RaidLevel::Raid5), 0u);
        EXPECT_EQ(raidInfo->raidLevelInfo.count(managed_RaidLevel::RaidSDR0), 1u);

        Lines expected;
        // All four outcomes end their message with the same level and handle lines. What comes
        // before them differs, and so does the debug text, which is empty for an unknown
        // exception.
        switch (outcome) {
        case Outcome::ThrowsError:
        case Outcome::ThrowsPointer:
            expected = {
                std::string(ScriptedKraSupport::ThrownMessage) + "\n" + lines,
                std::string(ScriptedKraSupport::ThrownDebug) +
                    "\nExcpetion thrown in GetRaidLevelInfo()AxoData::AxoDataSource::GetRaidLevelInfo"};
            break;
        case Outcome::ThrowsOther:
            expected = {"Unknown fault or exception in KraGetRaidLevelInfo()\n" + lines, ""};
            break;
        case Outcome::FailsRecord:
            expected = {
                recordCodeString() + "\n" + ScriptedKraSupport::RecordMessage + "\n" + lines,
                std::string(ScriptedKraSupport::RecordDebug) +
                    "\nError returned by KraGetRaidLevelInfo() in AxoData::AxoDataSource::GetRaidLevelInfo"};
            break;
        }
        expectLines(errorsOf(result), outcome, expected);
    }
}

// Calls GetRaidLevelInfo directly, with a dictionary that the normal walk would not produce.
// Handle 5 has no entry and handle 6 has one of another kind. Both must give an error instead of
// an exception from a wrong cast, and the API must not be asked for levels that have nowhere to
// go.
TEST(PictureLoader, RaidLevelsOfAHandleWithoutARaidInfoAreAnErrorOfTheirOwn) {
    ScriptedKra kra;
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    result[6] = std::make_shared<AxoData::managed_ControllerInfo>();
    ErrorList errors;
    for (std::uint32_t handle : {5u, 6u}) {
        loader.GetRaidLevelInfo(kra.sessionId, handle, result, errors);
    }
    EXPECT_TRUE(kra.askedLevels.empty());
    ASSERT_EQ(errors.size(), 2u);
    // Built from a default error object: its type and code are those of a success.
    EXPECT_EQ(errors[0]->ErrorType, 0);
    EXPECT_EQ(errors[0]->ErrorMessage, u"Could not get RAID information for RAID Level handle 5. in "
                                       u"GetRaidLevelInfo()\n\nRaid Info handle = 5.\n");
    EXPECT_EQ(errors[1]->ErrorMessage, u"Could not get RAID information for RAID Level handle 6. in "
                                       u"GetRaidLevelInfo()\n\nRaid Info handle = 6.\n");
}

// Controllers are walked before RAID infos, so the controller takes key 6 and the RAID info that
// follows is dropped without an error. Its levels are not asked for either, since the entry under
// that key has no place for them.
TEST(PictureLoader, AHandleOfAnotherKindKeepsTheRecordStoredFirst) {
    ScriptedKra kra;
    kra.controllers = {6};
    kra.raidInfos = {6};
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    EXPECT_TRUE(loader.Update(result));
    EXPECT_NE(recordAt<AxoData::managed_ControllerInfo>(result, 6), nullptr);
    EXPECT_TRUE(kra.askedLevels.empty());
}

// The system info, the port list and the volume record fail in one run, which removes keys -1, 4
// and 7 and nothing else. The errors stand in the order of the steps: the system info before the
// session, then the ports, then the volume.
TEST(PictureLoader, FailuresOfSeveralStepsAreEachRecordedInOrder) {
    ScriptedKra kra;
    fillOneOfEach(kra);
    kra.Fail("KraGetSystemInfo", Outcome::ThrowsOther);
    kra.Fail("KraGetPortHandles", Outcome::FailsRecord);
    kra.Fail("KraGetVolumeInfo", Outcome::ThrowsError, 7);
    // The close also throws here, so a fourth error or an escaping exception would show up in the
    // checks below.
    kra.Fail("KraSessionClose", Outcome::ThrowsPointer); // not reported
    PictureLoader loader(kra.kra);
    ResultDictionary result;
    EXPECT_FALSE(loader.Load(result));
    EXPECT_THAT(keysOf(result), ElementsAre(-2, 0, 1, 2, 3, 5, 6));
    const ErrorList& errors = errorsOf(result);
    ASSERT_EQ(errors.size(), 3u);
    // The three errors are told apart by a part of their text that belongs to one step only,
    // because the complete texts are already compared in the tests above.
    EXPECT_NE(errors[0]->ErrorMessage.find(u"KraGetSystemInfo()."), std::u16string::npos);
    EXPECT_TRUE(endsWith(errors[1]->ErrorMessage, u"Could not get port handles."));
    EXPECT_TRUE(endsWith(errors[2]->ErrorMessage, u"Could not get volume information for handle 7.\n"));
}

} // namespace
