// The actions against a scripted C API: every action's call with its arguments,
// every required key missing in turn, every outcome of the error pattern with the
// action's exact lines, the special answers and refusals, and the texts cut.
#include "ResultReading.h"
#include "ScriptedKra.h"

#include "facade/DataSourceActions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using AxoData::DataSourceActions;
using AxoData::ErrorList;
using AxoData::KraFunctions;
using AxoData::Object;
using AxoData::ParameterDictionary;
using AxoData::ResultDictionary;
using ScriptedKraSupport::Outcome;
using ScriptedKraSupport::ScriptedKra;
using testing::ElementsAre;
using CE = CConsolidatedError;

using FacadeTestSupport::errorsOf;
using FacadeTestSupport::narrow;
using FacadeTestSupport::u16;

constexpr std::int32_t code(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

// The facade's lines of an action's failures.
enum class Lines { All, TwoBlanks, NoCaughtMessage, None };

struct KeySpec {
    const char16_t* key;
    Object value;
    bool required;
    std::uint32_t missingCode = 0;
    const char* missingMessage = nullptr;
};

struct ActionCase {
    const char* name;
    std::vector<KeySpec> keys; // in reading order
    std::string call;          // as the scripted C API logs it
    const char* caughtMessage = nullptr;
    Lines lines = Lines::All;
    bool stub = false;

    std::string Function() const { return call.substr(0, call.find(' ')); }
    std::string Handler() const { return std::string("Action") + name; }
    ParameterDictionary Parameters() const {
        ParameterDictionary parameters{{u"name", Object(u16(name))}};
        for (const KeySpec& keyCase : keys) {
            parameters[keyCase.key] = keyCase.value;
        }
        return parameters;
    }
};

constexpr std::uint32_t diskCode = 0xA002006A, arrayCode = 0xA002006B, volumeCode = 0xA002006C,
                        otherCode = 0xA002006E;

KeySpec disk() {
    return {u"disk", Object(std::uint32_t{5}), true, diskCode};
}
KeySpec volume() {
    return {u"volume", Object(std::uint32_t{7}), true, volumeCode};
}
KeySpec array() {
    return {u"array", Object(std::uint32_t{9}), true, arrayCode};
}
KeySpec optional(const char16_t* key, Object value) {
    return {key, std::move(value), false};
}
KeySpec other(const char16_t* key, Object value, const char* message) {
    return {key, std::move(value), true, otherCode, message};
}

const std::vector<ActionCase>& actionCases() {
    static const std::vector<ActionCase> cases = {
        {"DiskClearMetadata",
         {disk()},
         "KraDiskClearMetadata 5",
         "Could not clear metadata",
         Lines::TwoBlanks},
        {"DiskMarkAsSpare",
         {{u"disk", Object(std::uint32_t{5}), true, diskCode,
           "Disk is required parameter for KraDiskMarkAsSpare()."},
          optional(u"array", Object(std::uint32_t{9}))},
         "KraDiskMarkAsSpare 5 9",
         "Could not mark disk as spare",
         Lines::TwoBlanks},
        {"DiskMarkAsJournaling",
         {{u"disk", Object(std::uint32_t{5}), true, diskCode,
           "Disk is required parameter for KraDiskMarkAsJournaling()."},
          optional(u"array", Object(std::uint32_t{9}))},
         "KraDiskMarkAsJournaling 5 9",
         nullptr,
         Lines::None},
        {"DiskUnmarkAsJournaling", {disk()}, "KraDiskUnmarkAsJournaling 5", nullptr, Lines::None},
        {"DiskUnmarkAsSpare",
         {disk()},
         "KraDiskUnmarkAsSpare 5",
         "Could not unmark disk as spare",
         Lines::TwoBlanks},
        {"DiskMarkAsNormal", {disk()}, "KraDiskMarkAsNormal 5", "Could not mark disk as normal"},
        {"DiskUnlock",
         {disk(),
          other(u"password", Object(std::u16string(u"not-a-secret")),
                "Parameter password is missing from DiskUnlockAction"),
          other(u"IsUserLevelPassword", Object(true),
                "Parameter IsUserLevelPassword is missing from DiskUnlockAction")},
         "KraDiskUnlock 5 user=1",
         "Could not unlock disk"},
        {"DiskAssignStoragePool",
         {disk(), other(u"storagePool", Object(std::uint8_t{3}), "StoragePool id is required.")},
         "KraDiskAssignStoragePool 5 3",
         "Could not assign disk to storage Pool"},
        {"DiskResetSmartEvent", {disk()}, "KraDiskResetSmartEvent 5", "Could not reset disk Smart event"},
        {"VolumeMarkAsNormal", {volume()}, "KraVolumeMarkAsNormal 7", "Could not mark volume as normal"},
        {"VolumeRebuild", {volume(), disk()}, "KraVolumeRebuild 7 5", "Could not rebuild volume"},
        {"VolumeDelete", {volume()}, "KraVolumeDelete 7", "Could not delete volume"},
        {"VolumeCreateFromDisks",
         {other(u"disks", Object(std::vector<std::uint32_t>{1, 2}), "disks parameter is missing"),
          optional(u"source", Object(std::uint32_t{3})),
          other(u"raidLevel", Object(std::int32_t{2}), "raidLevel parameter is missing"),
          other(u"volumeName", Object(std::u16string(u"Mirror")), "newName parameter is missing"),
          other(u"stripSize", Object(std::int32_t{0x20}), "stripSize parameter is missing"),
          other(u"volumeSizeBytes", Object(std::uint64_t{1000}), "volume size parameter is missing"),
          other(u"raidWriteHole", Object(std::int32_t{1}), "volume RAID HOLE parameter is missing"),
          optional(u"journalingDrive", Object(std::uint32_t{4}))},
         "KraVolumeCreateFromDisks [1,2] count=2 source=3 name=Mirror strip=32 level=2 size=1000 rwh=1 jd=4",
         "Could not create volume"},
        {"VolumeCreateFromArray",
         {array(), other(u"raidLevel", Object(std::int32_t{1}), "raidLevel parameter is missing"),
          other(u"volumeName", Object(std::u16string(u"Data")), "volumeName parameter is missing"),
          other(u"stripSize", Object(std::int32_t{0x20}), "stripSize parameter is missing"),
          other(u"volumeSizeBytes", Object(std::uint64_t{0}), "volume size parameter is missing"),
          other(u"raidWriteHole", Object(std::int32_t{0}), "volume RAID HOLE parameter is missing"),
          optional(u"journalingDrive", Object(std::uint32_t{4}))},
         "KraVolumeCreate array=9 name=Data strip=32 level=1 size=0 rwh=0 jd=4",
         "Could not create volume"},
        {"RaidLevelModify",
         {volume(), other(u"stripSize", Object(std::int32_t{0x40}), "stripSize parameter is missing"),
          other(u"volumeSizeBytes", Object(std::uint64_t{5}), "volume size parameter is missing"),
          optional(u"disks", Object(std::vector<std::uint32_t>{6})),
          other(u"raidLevel", Object(std::int32_t{8}), "raidLevel parameter is missing")},
         "KraRaidLevelModify 7 strip=64 level=8 size=5 disks=[6] count=1",
         "Could not modify volume"},
        {"VolumeRename",
         {volume(), other(u"newName", Object(std::u16string(u"Renamed")), "newName parameter is missing")},
         "KraVolumeRename 7 Renamed",
         "Could not rename volume"},
        {"AddDisksToArray",
         {array(), other(u"disks", Object(std::vector<std::uint32_t>{6, 8}), "disks parameter is missing"),
          optional(u"stripSize", Object(std::int32_t{0x20}))},
         "KraAddDisksToArray 9 [6,8] 2 32",
         "Could not add disks to array"},
        {"ExpandVolume",
         {volume(), other(u"NewVolumeSize", Object(std::uint64_t{0}), "New volume size is required.")},
         "KraExpandVolume 7 0",
         "Could not expand volume"},
        {"CanExpandVolume",
         {volume(), other(u"NewVolumeSize", Object(std::uint64_t{0}), "New volume size is required.")},
         "KraCanExpandVolume 7 0",
         "Could not expand volume"},
        {"VolumeSetCachePolicy",
         {volume(), other(u"policy", Object(std::int32_t{3}), "New volume cache policy is required")},
         "KraVolumeSetCachePolicy 7 3",
         "Could not set cache policy for volume"},
        {"VolumeSetRwhPolicy",
         {volume(),
          other(u"policyRwh", Object(std::int32_t{2}), "New volume raid write hole policy is required"),
          optional(u"disk", Object(std::uint32_t{4}))},
         "KraVolumeSetRwhPolicy 7 4 2",
         "Could not set raid write hole policy for volume"},
        {"VolumeInitialize", {volume()}, "KraVolumeInitialize 7", "Could not initialize volume"},
        {"VolumeVerify",
         {volume(), other(u"repair", Object(true), nullptr)},
         "KraVolumeVerify 7 1",
         "Could not verify volume"},
        {"VolumeCancelVerify", {volume()}, "KraVolumeCancelVerify 7", "Could not cancel verify volume"},
        {"ArraySetWriteCacheState",
         {{u"array", Object(std::uint32_t{9}), true, arrayCode},
          other(u"enable", Object(true), "cacheEnabled flag must be set")},
         "KraArraySetWriteCacheState 9 1",
         "Could not set write cache state"},
        {"PhyLocate",
         {other(u"phy", Object(std::uint32_t{11}), "Phy parameter is missing."),
          other(u"mode", Object(true), "Mode parameter is missing.")},
         "KraPhyLocate 11 1",
         "Could not perform phy locate"},
        {"PhyRemove",
         {other(u"phy", Object(std::uint32_t{11}), "Phy parameter is missing."),
          other(u"mode", Object(false), "Mode parameter is missing.")},
         "KraPhyRemove 11 0",
         nullptr,
         Lines::NoCaughtMessage},
        {"SetVolCacheSize", {}, "KraSetVolCacheSize 0", nullptr, Lines::All, true},
        {"Rescan", {}, "KraRescan", "Could not perform rescan"},
        {"PassthroughCommand", {}, "KraPassthroughCommand 0 null null 0 0", nullptr, Lines::All, true},
        {"ReadStorageArea", {}, "KraReadStorageArea 0 0 null 0", nullptr, Lines::All, true},
        {"WriteStorageArea", {}, "KraWriteStorageArea 0 0 null 0", nullptr, Lines::All, true},
        {"SetReadPatrolState",
         {other(u"controller", Object(std::uint32_t{12}), "Controller handle parameter is missing."),
          other(u"value", Object(false), "value parameter is missing.")},
         "KraReadPatrolSetState 12 0",
         "Could not set read patrol state"},
        {"SetRohiState",
         {other(u"controller", Object(std::uint32_t{12}), "Controller handle parameter is missing."),
          other(u"value", Object(true), "value parameter is missing.")},
         "KraROHISetState 12 1",
         "Could not set the ROHI state"},
        {"RefreshPartitionInfo", {}, "KraRefreshPartitionInfo", "Could not perform refresh partition info"},
    };
    return cases;
}

bool run(ScriptedKra& kra, ParameterDictionary& parameters, ResultDictionary& result) {
    return DataSourceActions(kra.kra).Action(parameters, result);
}

TEST(DataSourceActions, TheTableHoldsEveryActionNameOnce) {
    std::set<std::string> names;
    for (const ActionCase& action : actionCases()) {
        names.insert(action.name);
    }
    EXPECT_EQ(names.size(), 35u);
    EXPECT_EQ(actionCases().size(), 35u);
}

TEST(DataSourceActions, EveryActionCallsItsFunctionOnceWithItsArgumentsAndSucceeds) {
    for (const ActionCase& action : actionCases()) {
        SCOPED_TRACE(action.name);
        ScriptedKra kra;
        ParameterDictionary parameters = action.Parameters();
        ResultDictionary result;
        result[3] = Object(1); // an old result is emptied
        EXPECT_TRUE(run(kra, parameters, result));
        EXPECT_TRUE(result.empty());
        EXPECT_THAT(kra.calls, ElementsAre(action.call));
    }
}

TEST(DataSourceActions, AbsentOptionalKeysPassZero) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> absent;
        std::string call;
    };
    const Case cases[] = {
        {"DiskMarkAsSpare", {u"array"}, "KraDiskMarkAsSpare 5 0"},
        {"DiskMarkAsJournaling", {u"array"}, "KraDiskMarkAsJournaling 5 0"},
        {"VolumeCreateFromDisks",
         {u"source", u"journalingDrive"},
         "KraVolumeCreateFromDisks [1,2] count=2 source=0 name=Mirror strip=32 level=2 size=1000 rwh=1 jd=0"},
        {"VolumeCreateFromArray",
         {u"journalingDrive"},
         "KraVolumeCreate array=9 name=Data strip=32 level=1 size=0 rwh=0 jd=0"},
        {"RaidLevelModify", {u"disks"}, "KraRaidLevelModify 7 strip=64 level=8 size=5 disks=none count=0"},
        {"AddDisksToArray", {u"stripSize"}, "KraAddDisksToArray 9 [6,8] 2 0"},
        {"VolumeSetRwhPolicy", {u"disk"}, "KraVolumeSetRwhPolicy 7 0 2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ActionCase* action = nullptr;
        for (const ActionCase& candidate : actionCases()) {
            if (std::string(candidate.name) == test.name) {
                action = &candidate;
            }
        }
        ASSERT_NE(action, nullptr);
        ScriptedKra kra;
        ParameterDictionary parameters = action->Parameters();
        for (const char16_t* key : test.absent) {
            parameters.erase(key);
        }
        ResultDictionary result;
        EXPECT_TRUE(run(kra, parameters, result));
        EXPECT_THAT(kra.calls, ElementsAre(test.call));
    }
}

// Each required key missing in turn: the key's code and line, nothing called, and
// no later key read (each later one is boxed as a type no key has, which would
// throw if it were read).
TEST(DataSourceActions, EachRequiredKeyMissingInTurnRecordsItsErrorAndCallsNothing) {
    for (const ActionCase& action : actionCases()) {
        for (std::size_t missing = 0; missing < action.keys.size(); ++missing) {
            const KeySpec& keyCase = action.keys[missing];
            if (!keyCase.required) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << action.name << " without " << narrow(keyCase.key));
            ScriptedKra kra;
            ParameterDictionary parameters = action.Parameters();
            parameters.erase(keyCase.key);
            for (std::size_t later = missing + 1; later < action.keys.size(); ++later) {
                parameters[action.keys[later].key] = Object(std::int64_t{-1});
            }
            ResultDictionary result;
            EXPECT_FALSE(run(kra, parameters, result));
            EXPECT_TRUE(kra.calls.empty());
            ASSERT_EQ(result.size(), 1u);
            const ErrorList& errors = errorsOf(result);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0]->ErrorType, 4);
            EXPECT_EQ(errors[0]->ErrorCode, code(keyCase.missingCode));
            EXPECT_EQ(errors[0]->Error, u16(CE(keyCase.missingCode).ErrorCodeStringText()));
            EXPECT_EQ(errors[0]->ErrorMessage,
                      u16(keyCase.missingMessage == nullptr ? "" : keyCase.missingMessage));
            EXPECT_EQ(errors[0]->DebugInformation, u"");
            EXPECT_EQ(parameters.count(u"status") + parameters.count(u"CanExpand"), 0u);
        }
    }
}

TEST(DataSourceActions, AValueOfAnotherTypeThrowsTheCastAndCallsNothing) {
    for (const ActionCase& action : actionCases()) {
        for (const KeySpec& keyCase : action.keys) {
            SCOPED_TRACE(testing::Message() << action.name << " with a wrong " << narrow(keyCase.key));
            ScriptedKra kra;
            ParameterDictionary parameters = action.Parameters();
            parameters[keyCase.key] = Object(std::int64_t{5});
            ResultDictionary result;
            EXPECT_THROW(run(kra, parameters, result), std::bad_any_cast);
            EXPECT_TRUE(kra.calls.empty());
            EXPECT_TRUE(result.empty());
        }
    }
    // A disk handle boxed signed.
    ScriptedKra kra;
    ParameterDictionary parameters{{u"name", Object(std::u16string(u"DiskMarkAsNormal"))},
                                   {u"disk", Object(std::int32_t{5})}};
    ResultDictionary result;
    EXPECT_THROW(run(kra, parameters, result), std::bad_any_cast);
    EXPECT_TRUE(kra.calls.empty());
}

TEST(DataSourceActions, AMissingOrUntypedNameThrowsAndRunsNothing) {
    ScriptedKra kra;
    ParameterDictionary parameters{{u"disk", Object(std::uint32_t{5})}};
    ResultDictionary result;
    result[3] = Object(1);
    EXPECT_THROW(run(kra, parameters, result), std::out_of_range);
    EXPECT_TRUE(result.empty());
    parameters[u"name"] = Object(std::string("DiskMarkAsNormal"));
    EXPECT_THROW(run(kra, parameters, result), std::bad_any_cast);
    EXPECT_TRUE(kra.calls.empty());
}

TEST(DataSourceActions, UpdateDataTouchesNothing) {
    ScriptedKra kra;
    ParameterDictionary parameters{{u"name", Object(std::u16string(u"UpdateData"))},
                                   {u"disk", Object(std::int64_t{5})}};
    ResultDictionary result;
    EXPECT_TRUE(run(kra, parameters, result));
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(kra.calls.empty());
    EXPECT_EQ(parameters.size(), 2u);
}

TEST(DataSourceActions, AnUnknownNameIsAVisibleNotSupportedFailure) {
    for (const std::u16string name : {u"Format", u"diskmarkasnormal", u"DiskMarkAsNormal ", u"%s%n"}) {
        SCOPED_TRACE(narrow(name));
        ScriptedKra kra;
        ParameterDictionary parameters{{u"name", Object(name)}, {u"disk", Object(std::uint32_t{5})}};
        ResultDictionary result;
        EXPECT_FALSE(run(kra, parameters, result));
        EXPECT_TRUE(kra.calls.empty());
        const ErrorList& errors = errorsOf(result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0]->IsError());
        EXPECT_EQ(errors[0]->ErrorType, 4);
        EXPECT_EQ(errors[0]->ErrorCode, code(0xA001000E));
        EXPECT_EQ(errors[0]->ErrorMessage, name + u" is not a supported driver action.");
    }
}

// The outcomes of the error pattern, as they arrive in the AxoError.
struct Expected {
    std::int32_t code;
    std::string message;
    std::string debug;
};

Expected expectedFailure(const ActionCase& action, Outcome outcome) {
    const std::string function = action.Function();
    const std::string method = "AxoData::AxoDataSource::" + action.Handler();
    const bool facadeLines = action.lines != Lines::None;
    switch (outcome) {
    case Outcome::ThrowsError:
    case Outcome::ThrowsPointer: {
        std::string message = ScriptedKraSupport::ThrownMessage;
        if (facadeLines && action.lines != Lines::NoCaughtMessage && action.caughtMessage != nullptr) {
            message += std::string("\n") + action.caughtMessage;
        }
        std::string debug = ScriptedKraSupport::ThrownDebug;
        if (facadeLines) {
            debug += "\n" + function + (action.lines == Lines::TwoBlanks ? "()  error in " : "() error in ") +
                     method;
        }
        return {code(outcome == Outcome::ThrowsError ? CE::IOCTL_ERROR_VERIFICATION_FAILED
                                                     : CE::IOCTL_ERROR_OWNER_RELOCK),
                message, debug};
    }
    case Outcome::ThrowsOther:
        return {code(CE::ZUL_ERROR_FAILED),
                facadeLines ? "Unknown fault or exception in " + function + "()." : "", ""};
    case Outcome::FailsRecord:
        break;
    }
    std::string debug = ScriptedKraSupport::RecordDebug;
    if (facadeLines) {
        debug += "\nError returned by " + function + "() in " + method;
    }
    return {code(CE::ZUL_ERROR_FAILED),
            CE(CE::ZUL_ERROR_FAILED).ErrorCodeStringText() + "\n" + ScriptedKraSupport::RecordMessage, debug};
}

const Outcome allOutcomes[] = {Outcome::ThrowsError, Outcome::ThrowsPointer, Outcome::ThrowsOther,
                               Outcome::FailsRecord};

TEST(DataSourceActions, EachOutcomeOfTheCallRecordsOneErrorWithTheActionsLines) {
    for (const ActionCase& action : actionCases()) {
        if (action.stub) {
            continue;
        }
        for (Outcome outcome : allOutcomes) {
            const bool canExpandAnswer =
                std::string(action.name) == "CanExpandVolume" && outcome == Outcome::FailsRecord;
            if (canExpandAnswer) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << action.name << ", outcome " << static_cast<int>(outcome));
            ScriptedKra kra;
            kra.Fail(action.Function(), outcome);
            ParameterDictionary parameters = action.Parameters();
            ResultDictionary result;
            EXPECT_FALSE(run(kra, parameters, result));
            EXPECT_THAT(kra.calls, ElementsAre(action.call));
            const ErrorList& errors = errorsOf(result);
            ASSERT_EQ(errors.size(), 1u);
            const Expected expected = expectedFailure(action, outcome);
            EXPECT_EQ(errors[0]->ErrorType, 4);
            EXPECT_EQ(errors[0]->ErrorCode, expected.code);
            EXPECT_EQ(errors[0]->ErrorMessage, u16(expected.message));
            EXPECT_EQ(errors[0]->DebugInformation, u16(expected.debug));
            EXPECT_EQ(parameters.count(u"status") + parameters.count(u"CanExpand"), 0u);
        }
    }
}

TEST(DataSourceActions, ABusyDriverArrivesAsABusyError) {
    ScriptedKra kra;
    kra.Fail("KraVolumeDelete", Outcome::FailsRecord, ScriptedKraSupport::AnyHandle, ZUL_STATUS_DRIVER_BUSY);
    ParameterDictionary parameters{{u"name", Object(std::u16string(u"VolumeDelete"))},
                                   {u"volume", Object(std::uint32_t{7})}};
    ResultDictionary result;
    EXPECT_FALSE(run(kra, parameters, result));
    ASSERT_EQ(errorsOf(result).size(), 1u);
    EXPECT_TRUE(errorsOf(result)[0]->IsBusyError());
}

TEST(DataSourceActions, TheStubsDiscardTheirAnswerWhateverItIs) {
    for (const ActionCase& action : actionCases()) {
        if (!action.stub) {
            continue;
        }
        for (Outcome outcome : allOutcomes) {
            SCOPED_TRACE(testing::Message() << action.name << ", outcome " << static_cast<int>(outcome));
            ScriptedKra kra;
            kra.Fail(action.Function(), outcome, ScriptedKraSupport::AnyHandle, ZUL_STATUS_NOT_SUPPORTED);
            ParameterDictionary parameters = action.Parameters();
            ResultDictionary result;
            EXPECT_TRUE(run(kra, parameters, result));
            EXPECT_TRUE(result.empty());
            EXPECT_THAT(kra.calls, ElementsAre(action.call));
        }
    }
}

// A library that does not provide an action's function: the action fails as not
// supported with the action's lines, and its answers stay unwritten.
TEST(DataSourceActions, AnActionWhoseFunctionIsNotProvidedFailsAsNotSupported) {
    for (const ActionCase& action : actionCases()) {
        SCOPED_TRACE(action.name);
        const KraFunctions functions{}; // none provided
        ParameterDictionary parameters = action.Parameters();
        ResultDictionary result;
        EXPECT_FALSE(DataSourceActions(functions).Action(parameters, result));
        const ErrorList& errors = errorsOf(result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->ErrorType, 4);
        EXPECT_EQ(errors[0]->ErrorCode, code(0xA001000E));
        EXPECT_NE(errors[0]->DebugInformation.find(u16(action.Function() + "() is not available")),
                  std::u16string::npos);
        EXPECT_EQ(parameters.count(u"status") + parameters.count(u"CanExpand"), 0u);
    }
}

ParameterDictionary unlockParameters(const std::u16string& password) {
    return {{u"name", Object(std::u16string(u"DiskUnlock"))},
            {u"disk", Object(std::uint32_t{5})},
            {u"password", Object(password)},
            {u"IsUserLevelPassword", Object(false)}};
}

TEST(DataSourceActions, DiskUnlockAnswersItsStatusAndRecordsOtherFailures) {
    struct Case {
        const char* name;
        bool fails;
        _ZUL_Status status;
        bool succeeds;
        std::int32_t answer; // 0: none written
    };
    const Case cases[] = {
        {"unlocked", false, ZUL_STATUS_SUCCESS, true, 1},
        {"wrong password", true, ZUL_STATUS_WRONG_PASSWORD, true, 2},
        {"too many attempts", true, ZUL_STATUS_RETRIES_EXCEEDED, true, 3},
        {"invalid handle", true, ZUL_STATUS_INVALID_HANDLE, false, 0},
        {"locked controller", true, ZUL_STATUS_FAILED, false, 0},
        {"busy driver", true, ZUL_STATUS_DRIVER_BUSY, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedKra kra;
        if (test.fails) {
            kra.Fail("KraDiskUnlock", Outcome::FailsRecord, ScriptedKraSupport::AnyHandle, test.status);
        }
        ParameterDictionary parameters = unlockParameters(u"not-a-secret");
        ResultDictionary result;
        EXPECT_EQ(run(kra, parameters, result), test.succeeds);
        EXPECT_THAT(kra.calls, ElementsAre("KraDiskUnlock 5 user=0"));
        if (test.answer != 0) {
            EXPECT_TRUE(result.empty());
            ASSERT_EQ(parameters.count(u"status"), 1u);
            EXPECT_EQ(std::any_cast<std::int32_t>(parameters.at(u"status")), test.answer);
            continue;
        }
        EXPECT_EQ(parameters.count(u"status"), 0u);
        const ErrorList& errors = errorsOf(result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->ErrorCode, code(CE::ZulStatusToErrorCode(test.status)));
        const std::u16string debug = errors[0]->DebugInformation;
        const std::u16string line =
            u"Error returned by KraDiskUnlock() in AxoData::AxoDataSource::ActionDiskUnlock";
        ASSERT_GE(debug.size(), line.size());
        EXPECT_EQ(debug.substr(debug.size() - line.size()), line);
    }
}

TEST(DataSourceActions, DiskUnlockPasswordIsCutTo31CharactersInAZeroedRecordAndNeverInAnError) {
    const std::u16string forty = u"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    ASSERT_EQ(forty.size(), 40u);
    ScriptedKra kra;
    ParameterDictionary parameters = unlockParameters(forty);
    ResultDictionary result;
    EXPECT_TRUE(run(kra, parameters, result));
    // Compared, never printed.
    EXPECT_TRUE(kra.unlockPassword == narrow(forty.substr(0, 31)));
    EXPECT_TRUE(kra.unlockRecordZeroed);

    ScriptedKra shortOne;
    parameters = unlockParameters(u"pw");
    EXPECT_TRUE(run(shortOne, parameters, result));
    EXPECT_TRUE(shortOne.unlockPassword == "pw");
    EXPECT_TRUE(shortOne.unlockRecordZeroed);

    for (Outcome outcome : allOutcomes) {
        ScriptedKra failing;
        failing.Fail("KraDiskUnlock", outcome);
        parameters = unlockParameters(forty);
        run(failing, parameters, result);
        for (const auto& error : errorsOf(result)) {
            for (const std::u16string* text :
                 {&error->Error, &error->ErrorMessage, &error->DebugInformation}) {
                EXPECT_TRUE(text->find(forty.substr(0, 8)) == std::u16string::npos);
            }
        }
    }
}

TEST(DataSourceActions, NamesAreCutTo16Characters) {
    const std::u16string twenty = u"ABCDEFGHIJKLMNOPQRST";
    struct Case {
        const char* name;
        const char16_t* key;
        std::string call;
    };
    const Case cases[] = {
        {"VolumeCreateFromDisks", u"volumeName",
         "KraVolumeCreateFromDisks [1,2] count=2 source=3 name=ABCDEFGHIJKLMNOP strip=32 level=2 size=1000 "
         "rwh=1 jd=4"},
        {"VolumeCreateFromArray", u"volumeName",
         "KraVolumeCreate array=9 name=ABCDEFGHIJKLMNOP strip=32 level=1 size=0 rwh=0 jd=4"},
        {"VolumeRename", u"newName", "KraVolumeRename 7 ABCDEFGHIJKLMNOP"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const ActionCase& action : actionCases()) {
            if (std::string(action.name) != test.name) {
                continue;
            }
            ScriptedKra kra;
            ParameterDictionary parameters = action.Parameters();
            parameters[test.key] = Object(twenty);
            ResultDictionary result;
            EXPECT_TRUE(run(kra, parameters, result));
            EXPECT_THAT(kra.calls, ElementsAre(test.call));
        }
    }
}

TEST(DataSourceActions, CanExpandVolumeAnswersAndRecordsOnlyAnException) {
    for (Outcome outcome : allOutcomes) {
        SCOPED_TRACE(static_cast<int>(outcome));
        ScriptedKra kra;
        kra.Fail("KraCanExpandVolume", outcome);
        ParameterDictionary parameters{{u"name", Object(std::u16string(u"CanExpandVolume"))},
                                       {u"volume", Object(std::uint32_t{7})},
                                       {u"NewVolumeSize", Object(std::uint64_t{0})}};
        ResultDictionary result;
        if (outcome == Outcome::FailsRecord) {
            EXPECT_TRUE(run(kra, parameters, result));
            EXPECT_TRUE(result.empty());
            EXPECT_FALSE(std::any_cast<bool>(parameters.at(u"CanExpand")));
        } else {
            EXPECT_FALSE(run(kra, parameters, result));
            EXPECT_EQ(errorsOf(result).size(), 1u);
            EXPECT_EQ(parameters.count(u"CanExpand"), 0u);
        }
    }
    ScriptedKra kra;
    ParameterDictionary parameters{{u"name", Object(std::u16string(u"CanExpandVolume"))},
                                   {u"volume", Object(std::uint32_t{7})},
                                   {u"NewVolumeSize", Object(std::uint64_t{0})}};
    ResultDictionary result;
    EXPECT_TRUE(run(kra, parameters, result));
    EXPECT_TRUE(std::any_cast<bool>(parameters.at(u"CanExpand")));
}

TEST(DataSourceActions, TheFacadeRefusesCachePolicyUnknownAndWriteHoleInvalid) {
    struct Case {
        ParameterDictionary parameters;
        const char* message;
    };
    const Case cases[] = {
        {{{u"name", Object(std::u16string(u"VolumeSetCachePolicy"))},
          {u"volume", Object(std::uint32_t{7})},
          {u"policy", Object(std::int32_t{0})}},
         "New volume cache policy can not be set to \"unknown\""},
        {{{u"name", Object(std::u16string(u"VolumeSetRwhPolicy"))},
          {u"volume", Object(std::uint32_t{7})},
          {u"policyRwh", Object(std::int32_t{3})},
          {u"disk", Object(std::uint32_t{4})}},
         "New volume raid write hole policy can not be set to \"invalid\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        ScriptedKra kra;
        ParameterDictionary parameters = test.parameters;
        ResultDictionary result;
        EXPECT_FALSE(run(kra, parameters, result));
        EXPECT_TRUE(kra.calls.empty());
        const ErrorList& errors = errorsOf(result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->ErrorType, 4);
        EXPECT_EQ(errors[0]->ErrorCode, code(otherCode));
        EXPECT_EQ(errors[0]->ErrorMessage, u16(test.message));
    }
}

} // namespace
