// The configuration of the mixed server changed through AxoDataSource::Action
// alone, step by step, each step followed by the Update that shows its effect;
// and the same steps with each of their requests failed in each way.
#include "RecordFields.h"
#include "ResultReading.h"

#include "facade/AxoDataSource.h"
#include "facade/KraFunctions.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedVolumeInfo.h"

#include "api/KraLibrary.h"
#include "api/KraVolumeInfo.h"
#include "api/KraVolumeQueries.h"
#include "model/ModelTestMachine.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "sim/Presets.h"
#include "sim/RaidConfigStore.h"
#include "sim/SimMachine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace AxoData;
using FacadeTestSupport::errorsOf;
using FacadeTestSupport::narrow;
using FacadeTestSupport::u16;
using ModelTestSupport::FaultKind;
using Sent = ModelTestSupport::SentRequest;

constexpr char createdName[] = "ActMirror";
constexpr char renamedName[] = "ActRenamed";

// Strips spaces and zero bytes from both ends and keeps those in between. The length 2 is given
// because a string built from the literal alone would stop at the zero byte. For " AB " the first
// kept position is 1 and the last is 2, so substr(1, 2) gives "AB". A text of nothing but padding
// gives an empty one.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(std::string(" \0", 2));
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(std::string(" \0", 2)) - first + 1);
}

// The dictionary holds records of several types. The pointer form of std::any_cast returns null
// for an entry of another type, where the value form would throw, so this doubles as the filter.
template <typename Record> std::vector<std::shared_ptr<Record>> recordsOf(const ResultDictionary& picture) {
    std::vector<std::shared_ptr<Record>> records;
    for (const auto& entry : picture) {
        if (const auto* record = std::any_cast<std::shared_ptr<Record>>(&entry.second)) {
            records.push_back(*record);
        }
    }
    return records;
}

// Returns null when no volume has the name, which the steps use both ways: to find a volume and to
// show that an old name is gone.
std::shared_ptr<managed_VolumeInfo> volumeNamed(const ResultDictionary& picture, const std::string& name) {
    for (const auto& volume : recordsOf<managed_VolumeInfo>(picture)) {
        if (narrow(volume->volumeName) == name) {
            return volume;
        }
    }
    return nullptr;
}

std::shared_ptr<managed_VolumeInfo> volumeWithHandle(const ResultDictionary& picture, std::uint32_t handle) {
    for (const auto& volume : recordsOf<managed_VolumeInfo>(picture)) {
        if (volume->volumeHandle == handle) {
            return volume;
        }
    }
    return nullptr;
}

std::shared_ptr<managed_EndDeviceInfo> diskWithHandle(const ResultDictionary& picture, std::uint32_t handle) {
    for (const auto& disk : recordsOf<managed_EndDeviceInfo>(picture)) {
        if (disk->endDeviceHandle == handle) {
            return disk;
        }
    }
    return nullptr;
}

// What the steps find and carry on: the SATA controller's free disks, its locked
// disk and the volume the scenario creates.
struct ScenarioState {
    std::shared_ptr<Sim::RaidConfigStore> sataStore;
    std::uint32_t controller = 0;
    std::uint32_t locked = 0;
    std::vector<std::uint32_t> free;
    std::vector<std::string> freeSerials; // as the driver keeps them, trimmed
    std::uint32_t volume = 0;
    std::uint32_t array = 0;
    std::uint32_t failedMember = 0;
};

// One step: an action with its parameters, or a change the simulator makes;
// then what the next Update shows when the step took effect.
struct Step {
    const char* title;
    std::function<bool(const KraFunctions&)> bound;
    std::function<ParameterDictionary(const ScenarioState&)> parameters; // none: a simulator step
    std::function<void(ScenarioState&, AxoDataSource&)> simulate;
    std::function<testing::AssertionResult(const ResultDictionary&, const ParameterDictionary&,
                                           ScenarioState&)>
        shows;
};

ParameterDictionary named(const char16_t* name) {
    return {{u"name", Object(std::u16string(name))}};
}

testing::AssertionResult holds(bool condition, const std::string& what) {
    // The << binds tighter than the conditional operator, so the text is attached to the failure
    // alone.
    return condition ? testing::AssertionSuccess() : testing::AssertionFailure() << what;
}

// Passes if the volume is in any of the wanted states. A volume that has vanished is reported as
// such, not as a wrong state.
testing::AssertionResult volumeState(const ResultDictionary& picture, const ScenarioState& state,
                                     std::initializer_list<managed_VolumeState> wanted) {
    auto volume = volumeWithHandle(picture, state.volume);
    if (volume == nullptr) {
        return testing::AssertionFailure() << "no volume " << state.volume;
    }
    for (managed_VolumeState one : wanted) {
        if (volume->kraVolumeState == one) {
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "volume state " << static_cast<int>(volume->kraVolumeState);
}

testing::AssertionResult diskUsage(const ResultDictionary& picture, std::uint32_t disk,
                                   managed_DiskUsage usage) {
    auto record = diskWithHandle(picture, disk);
    if (record == nullptr) {
        return testing::AssertionFailure() << "no disk " << disk;
    }
    return holds(record->usage == usage, "disk usage " + std::to_string(static_cast<int>(record->usage)));
}

// DiskUnlock writes its outcome into the parameters it was given, so the dictionary must be the
// one passed to Action. The scenario expects 1 for the right password and 2 for a wrong one.
testing::AssertionResult unlockStatus(const ParameterDictionary& answered, std::int32_t status) {
    auto entry = answered.find(u"status");
    if (entry == answered.end()) {
        return testing::AssertionFailure() << "no status";
    }
    return holds(std::any_cast<std::int32_t>(entry->second) == status,
                 "status " + std::to_string(std::any_cast<std::int32_t>(entry->second)));
}

ParameterDictionary unlockWith(const ScenarioState& state, const std::string& password) {
    ParameterDictionary parameters = named(u"DiskUnlock");
    // Each value is boxed as the exact type the action reads; a number of another width would make
    // it throw std::bad_any_cast.
    parameters[u"disk"] = Object(state.locked);
    parameters[u"password"] = Object(u16(password));
    parameters[u"IsUserLevelPassword"] = Object(true);
    return parameters;
}

const std::vector<Step>& scenario() {
    // The order counts: later steps use handles stored by earlier ones, and stepsBefore refers to
    // steps by position. A step added or moved here also needs stepsBefore and scenarioSteps
    // changed. The free disks are shared out so that steps do not collide: 0 and 1 become members,
    // 2 takes over in the rebuild, 3 is marked as spare.
    static const std::vector<Step> steps = {
        {"create a RAID 1 volume from two free disks",
         [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeCreateFromDisks); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"VolumeCreateFromDisks");
             parameters[u"disks"] = Object(std::vector<std::uint32_t>{state.free[0], state.free[1]});
             // Enumerations are cast to std::int32_t before boxing, since an Object holding the
             // enumeration itself would be another type.
             parameters[u"raidLevel"] = Object(static_cast<std::int32_t>(managed_RaidLevel::Raid1));
             parameters[u"volumeName"] = Object(u16(createdName));
             parameters[u"stripSize"] = Object(static_cast<std::int32_t>(managed_StripSize::StripSize64kB));
             parameters[u"volumeSizeBytes"] = Object(std::uint64_t{0});
             parameters[u"raidWriteHole"] = Object(std::int32_t{0});
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             auto volume = volumeNamed(picture, createdName);
             if (volume == nullptr) {
                 return testing::AssertionFailure() << "no volume " << createdName;
             }
             // The later steps address the volume by this handle, and the rename compares its
             // array with this one.
             state.volume = volume->volumeHandle;
             state.array = volume->arrayHandle;
             // Finding the volume is not enough: both chosen disks must carry its array handle,
             // which shows that it was built from them and not from others.
             for (std::uint32_t member : {state.free[0], state.free[1]}) {
                 auto disk = diskWithHandle(picture, member);
                 if (disk == nullptr || disk->arrayHandle != volume->arrayHandle) {
                     return testing::AssertionFailure() << "disk " << member << " is not a member";
                 }
             }
             return holds(volume->kraRaidLevel == managed_RaidLevel::Raid1, "not RAID 1");
         }},
        {"rename it", [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeRename); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"VolumeRename");
             parameters[u"volume"] = Object(state.volume);
             parameters[u"newName"] = Object(u16(renamedName));
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             // The volume's handle follows its name; the array stays.
             auto volume = volumeNamed(picture, renamedName);
             // The new name must lead to the same array and the created name to nothing. Otherwise
             // a second volume could pass for a renamed one.
             if (volume == nullptr || volume->arrayHandle != state.array ||
                 volumeNamed(picture, createdName)) {
                 return testing::AssertionFailure() << "not renamed";
             }
             if (volume->volumeHandle == state.volume || volumeWithHandle(picture, state.volume)) {
                 return testing::AssertionFailure() << "the old handle still names a volume";
             }
             // Stored last, because the checks above need the old handle. Without this the steps
             // that follow would address a volume that no longer exists.
             state.volume = volume->volumeHandle;
             return testing::AssertionSuccess();
         }},
        {"verify it", [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeVerify); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"VolumeVerify");
             parameters[u"volume"] = Object(state.volume);
             parameters[u"repair"] = Object(false);
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             return volumeState(picture, state, {managed_VolumeState::VolumeStateVerifying});
         }},
        {"set its cache policy to write-back",
         [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeSetCachePolicy); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"VolumeSetCachePolicy");
             parameters[u"volume"] = Object(state.volume);
             parameters[u"policy"] =
                 Object(static_cast<std::int32_t>(managed_VolumeCachePolicy::VolumeCachePolicyWriteBack));
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             auto volume = volumeWithHandle(picture, state.volume);
             // The null test comes first and ends the expression, so a missing volume fails the
             // step instead of being read.
             return holds(volume != nullptr &&
                              volume->cachePolicy == managed_VolumeCachePolicy::VolumeCachePolicyWriteBack,
                          "cache policy not write-back");
         }},
        {"a member fails", [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeRebuild); },
         nullptr,
         [](ScenarioState& state, AxoDataSource&) {
             // The store numbers its disks in its own way and knows no facade handles, so the
             // failing member is found by its serial number. Index 1 is one of the two disks the
             // volume was created from.
             for (unsigned disk = 0; disk < state.sataStore->DiskCount(); ++disk) {
                 if (trimmed(state.sataStore->DiskSerialNumber(disk)) == state.freeSerials[1]) {
                     state.sataStore->FailMemberDisk(disk);
                     state.failedMember = state.free[1];
                 }
             }
             // Still 0 if no serial number matched, in which case no disk has failed and the
             // volume would not become degraded.
             ASSERT_NE(state.failedMember, 0u);
         },
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             return volumeState(picture, state, {managed_VolumeState::VolumeStateDegraded});
         }},
        {"rebuild it onto a free disk",
         [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeRebuild); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"VolumeRebuild");
             parameters[u"volume"] = Object(state.volume);
             // The third free disk is not a member and no earlier step has touched it, so it can
             // take the place of the failed one.
             parameters[u"disk"] = Object(state.free[2]);
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             return volumeState(picture, state, {managed_VolumeState::VolumeStateRebuilding});
         }},
        {"mark a free disk as spare",
         [](const KraFunctions& kra) { return static_cast<bool>(kra.diskMarkAsSpare); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"DiskMarkAsSpare");
             // The fourth free disk is outside the volume, so marking it does not depend on how
             // the volume's steps went.
             parameters[u"disk"] = Object(state.free[3]);
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             return diskUsage(picture, state.free[3], managed_DiskUsage::DiskUsageSpare);
         }},
        {"unmark it", [](const KraFunctions& kra) { return static_cast<bool>(kra.diskUnmarkAsSpare); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"DiskUnmarkAsSpare");
             parameters[u"disk"] = Object(state.free[3]);
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             // Back to the usage it was found with, since ScenarioRun collects as free the disks
             // that are pass-through.
             return diskUsage(picture, state.free[3], managed_DiskUsage::DiskUsagePassThru);
         }},
        {"unlock the locked disk with a wrong password",
         [](const KraFunctions& kra) { return static_cast<bool>(kra.diskUnlock); },
         [](const ScenarioState& state) { return unlockWith(state, "not-the-password"); }, nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary& answered, ScenarioState& state) {
             // A wrong password is not an error to Action: it returns true and the refusal is read
             // from status. The disk must still be locked, also because the next step needs one to
             // unlock.
             auto disk = diskWithHandle(picture, state.locked);
             if (disk == nullptr || disk->endDeviceState != managed_EndDeviceStateInfo::DiskStateLocked) {
                 return testing::AssertionFailure() << "the disk is no longer locked";
             }
             return unlockStatus(answered, 2);
         }},
        {"unlock it with the right password",
         [](const KraFunctions& kra) { return static_cast<bool>(kra.diskUnlock); },
         [](const ScenarioState& state) {
             // The password is the user's, which fits the IsUserLevelPassword that unlockWith sets
             // to true.
             return unlockWith(state, Sim::Presets::LOCKED_DISK_USER_PASSWORD);
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary& answered, ScenarioState& state) {
             auto disk = diskWithHandle(picture, state.locked);
             if (disk == nullptr || disk->endDeviceState == managed_EndDeviceStateInfo::DiskStateLocked) {
                 return testing::AssertionFailure() << "the disk is still locked";
             }
             return unlockStatus(answered, 1);
         }},
        {"delete the volume", [](const KraFunctions& kra) { return static_cast<bool>(kra.volumeDelete); },
         [](const ScenarioState& state) {
             ParameterDictionary parameters = named(u"VolumeDelete");
             parameters[u"volume"] = Object(state.volume);
             return parameters;
         },
         nullptr,
         [](const ResultDictionary& picture, const ParameterDictionary&, ScenarioState& state) {
             // Looked up by the handle that the rename stored, so this step relies on the state
             // being up to date.
             return holds(volumeWithHandle(picture, state.volume) == nullptr, "the volume is still there");
         }},
    };
    return steps;
}

// A constant, because the parameter range of the sweep is set up from it. The test
// TheSweepCoversEveryStep fails when it no longer equals the length of the list.
constexpr std::size_t scenarioSteps = 11;

std::vector<std::size_t> stepsBefore(std::size_t step);

// A step that the library's C API allows, with the steps it needs.
bool runnable(std::size_t step) {
    // The lists from stepsBefore are complete, so one level is enough: the rebuild names both the
    // creation and the failed member, and nothing has to be followed further.
    if (!scenario()[step].bound(LibraryKraFunctions())) {
        return false;
    }
    for (std::size_t before : stepsBefore(step)) {
        if (!scenario()[before].bound(LibraryKraFunctions())) {
            return false;
        }
    }
    return true;
}

std::string errorText(const ResultDictionary& result) {
    std::string text;
    for (const auto& error : errorsOf(result)) {
        text += RecordFields::Text(error->ErrorMessage) + " / " +
                RecordFields::Text(error->DebugInformation) + "\n";
    }
    return text;
}

// The mixed server with an AxoDataSource on it, and the state the steps carry.
class ScenarioRun {
public:
    // Finds the disks through Update; or, on a server built again after a reset
    // of the process state, takes the handles found before, which are the same.
    explicit ScenarioRun(const ScenarioState* known = nullptr) : scoped(machine) {
        // The members are initialised in the order of their declaration, so the machine is already
        // in scope when the server is built and the data source created.
        server = Sim::Presets::BuildMixedServer(machine);
        source = std::make_unique<AxoDataSource>();
        if (known != nullptr) {
            state = *known;
            // The copied state still points to the store of the run it came from. Without this
            // line the simulated disk failure would hit that machine and not this one.
            state.sataStore = server.sata.raidConfig;
            return;
        }
        state.sataStore = server.sata.raidConfig;
        ResultDictionary picture;
        EXPECT_TRUE(source->Update(picture)) << errorText(picture);
        // Two passes are needed: the locked disk tells which controller is meant, and only then
        // can the free disks on that controller be picked out, wherever they stand in the picture.
        for (const auto& disk : recordsOf<managed_EndDeviceInfo>(picture)) {
            if (disk->endDeviceState == managed_EndDeviceStateInfo::DiskStateLocked) {
                state.locked = disk->endDeviceHandle;
                state.controller = disk->controllerHandle;
            }
        }
        for (const auto& disk : recordsOf<managed_EndDeviceInfo>(picture)) {
            // Members, spares and the locked disk drop out here, as do disks of other controllers.
            // Handle and serial number are added together, which keeps the two lists parallel.
            if (disk->controllerHandle == state.controller &&
                disk->usage == managed_DiskUsage::DiskUsagePassThru &&
                disk->endDeviceState == managed_EndDeviceStateInfo::DiskStateNormal) {
                state.free.push_back(disk->endDeviceHandle);
                state.freeSerials.push_back(trimmed(narrow(disk->serialNo)));
            }
        }
    }

    // The steps index free up to 3 without checking, so a test must ask this first.
    bool Ready() const { return state.locked != 0 && state.free.size() >= 4; }

    // The volume of that name and its array, through the C API in a session of
    // its own.
    bool FindVolume(const std::string& name) {
        // The error records are released but not examined. A call that fails shows as a volume not
        // found, and the callers assert the result.
        DWORD session = 0;
        _KRA_Error record = KraSessionOpen(&session);
        CleanupKraError(&record);
        std::vector<DWORD> handles(64);
        // count goes in as the room in handles and comes back as the number of volumes. The loop
        // is bounded by both, so it cannot run past the 64 entries.
        DWORD count = static_cast<DWORD>(handles.size());
        record = KraGetVolumeHandles(session, handles.data(), &count);
        CleanupKraError(&record);
        bool found = false;
        for (DWORD position = 0; position < count && position < handles.size(); ++position) {
            _KRA_VolumeInfo info{};
            record = KraGetVolumeInfo(session, handles[position], &info);
            CleanupKraError(&record);
            // strnlen stops at the end of the field, so a name that fills it without a terminator
            // is still read within bounds.
            if (std::string(info.volumeName, strnlen(info.volumeName, sizeof info.volumeName)) == name) {
                state.volume = handles[position];
                // The array is needed as well as the handle, because the rename's check compares
                // it.
                state.array = info.arrayHandle;
                found = true;
            }
        }
        record = KraSessionClose(session);
        CleanupKraError(&record);
        return found;
    }

    // Runs the step; the answer of an action in parameters, its outcome in result.
    bool Run(const Step& step, ParameterDictionary& parameters, ResultDictionary& result) {
        // A simulator step sends no action: it leaves parameters and result as they were and
        // counts as successful.
        if (step.simulate) {
            step.simulate(state, *source);
            return true;
        }
        parameters = step.parameters(state);
        return source->Action(parameters, result);
    }

    // Update until the volume's long change has ended (as the application polls).
    void SettleVolume() {
        // Stops as soon as the volume is neither verifying nor rebuilding, or is gone. After
        // twelve looks it returns without a failure, and the next step then shows whether the
        // volume was ready.
        for (int look = 0; look < 12; ++look) {
            ResultDictionary picture;
            source->Update(picture);
            auto volume = volumeWithHandle(picture, state.volume);
            if (volume == nullptr || (volume->kraVolumeState != managed_VolumeState::VolumeStateVerifying &&
                                      volume->kraVolumeState != managed_VolumeState::VolumeStateRebuilding)) {
                return;
            }
        }
    }

    // The order of these members is part of the design: the machine must exist before the scope
    // and the server, and the data source, declared after them, is destroyed before them.
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped;
    Sim::Presets::MixedServer server;
    std::unique_ptr<AxoDataSource> source;
    ScenarioState state;
};

// The steps that leave a long change running, which the next step waits out.
bool leavesLongChange(const Step& step) {
    // Compared by title, so renaming one of these two steps in the scenario needs the same change
    // here.
    const std::string title = step.title;
    return title == "verify it" || title == "rebuild it onto a free disk";
}

TEST(ActionScenario, TheSweepCoversEveryStep) {
    EXPECT_EQ(scenario().size(), scenarioSteps);
}

TEST(ActionScenario, TheServerIsChangedStepByStepThroughActionAlone) {
    std::vector<std::size_t> steps;
    for (std::size_t index = 0; index < scenario().size(); ++index) {
        if (runnable(index)) {
            steps.push_back(index);
        }
    }
    if (steps.empty()) {
        GTEST_SKIP() << "the library provides no action of the scenario yet";
    }
    // One run serves all the steps, so each finds the server as the steps before left it, up to
    // the deleted volume at the end.
    ScenarioRun run;
    ASSERT_TRUE(run.Ready()) << "the server needs a locked disk and four free disks on its SATA controller";
    for (std::size_t index : steps) {
        const Step& step = scenario()[index];
        SCOPED_TRACE(step.title);
        ParameterDictionary parameters;
        ResultDictionary result;
        // ASSERT instead of EXPECT, because the later steps build on this one and would fail for
        // no reason of their own.
        ASSERT_TRUE(run.Run(step, parameters, result)) << errorText(result);
        EXPECT_TRUE(result.empty());
        ResultDictionary picture;
        ASSERT_TRUE(run.source->Update(picture)) << errorText(picture);
        // Checked before the wait below: the verify and rebuild steps expect to see the change
        // still running, and after SettleVolume it would be over.
        ASSERT_TRUE(step.shows(picture, parameters, run.state));
        if (leavesLongChange(step)) {
            run.SettleVolume();
        }
    }
    // Checked once at the end and so covers what the machine recorded over the whole scenario.
    EXPECT_EQ(run.machine.Violations(), std::vector<std::string>{});
}

// The earlier steps a step needs, so that a sweep over one step replays no more
// than that.
std::vector<std::size_t> stepsBefore(std::size_t step) {
    // The numbers are positions in scenario(). A fresh server already has a locked disk and free
    // ones, so the steps for spares and unlocking need no volume. The default covers 1 to 4 and
    // 10, and the rename is not among the needs of any step, since the volume is addressed by the
    // handle it has at that time.
    switch (step) {
    case 0: // create
        return {};
    case 5: // rebuild: created, and a member failed
        return {0, 4};
    case 6: // mark as spare
    case 8: // unlock with a wrong password
    case 9: // unlock with the right one
        return {};
    case 7: // unmark: marked
        return {6};
    default: // the volume's steps: created
        return {0};
    }
}

// Each request that an action of the scenario sends, failed in one way: Action
// returns false with an AxoError, or true and the next Update shows the step's
// effect; never true without the effect. AddressSanitizer finds a leak. Each
// step's requests are sampled: every stride-th request, the ways taking turns
// (position i with way i modulo 6), so that a step's sweep stays short.
constexpr std::size_t positionsPerStep = 80;

// The parameter is the position of a step in scenario(), so each step is a test of its own and can
// be run or fail alone.
class ActionFaultSweep : public testing::TestWithParam<std::size_t> {};

TEST_P(ActionFaultSweep, EachRequestOfTheStepFailed) {
#if defined(_WIN32)
    GTEST_SKIP() << "the fault sweep runs in the Linux configurations";
#endif
    const std::size_t index = GetParam();
    const Step& step = scenario()[index];
    // The simulator's step sends no requests that could be failed, and a step whose function is
    // not set, or whose earlier steps lack theirs, cannot be run.
    if (!runnable(index) || step.simulate) {
        GTEST_SKIP() << "a step of the simulator, or an action the library does not provide";
    }
    // The steps before: on the clean run each shown by an Update; on a replay
    // actions only, with the created volume found through the C API (the
    // disks' handles are those of the clean run, a new volume's are not).
    auto prepare = [index](ScenarioRun& run, bool show) {
        for (std::size_t before : stepsBefore(index)) {
            ParameterDictionary parameters;
            ResultDictionary result;
            ASSERT_TRUE(run.Run(scenario()[before], parameters, result)) << errorText(result);
            if (show) {
                ResultDictionary picture;
                run.source->Update(picture);
                // Besides checking, this stores the handles of the new volume in the clean run's
                // state, which the recorded step needs for its parameters.
                ASSERT_TRUE(scenario()[before].shows(picture, parameters, run.state));
            } else if (before == 0) {
                // Without an Update nothing has set the volume's handle yet, and the steps that
                // follow would send 0. Creating is the one preparing step that yields a new
                // handle.
                ASSERT_TRUE(run.FindVolume(createdName));
            }
        }
    };
    std::vector<Sent> sent;
    ScenarioState known;
    {
        ScenarioRun clean;
        ASSERT_TRUE(clean.Ready());
        // Copied before the preparation, so it carries the disks alone: volume, array and
        // failedMember are still 0, and each replay has to find its own.
        known = clean.state;
        prepare(clean, true);
        // Only the step itself runs inside the recording. Requests sent by the preparation are not
        // listed and so are not chosen for a fault.
        sent = ModelTestSupport::RequestsSentBy(clean.machine, [&] {
            ParameterDictionary parameters;
            ResultDictionary result;
            ASSERT_TRUE(clean.Run(step, parameters, result)) << errorText(result);
        });
    }
    ASSERT_FALSE(sent.empty());
    // Whole division rounds down, so the number of positions is not exactly 80. Up to 159 requests
    // give stride 1 and all are tried; 160 give stride 2 and 80 positions; 200 give stride 2 and
    // 100. The minimum of 1 matters below 80 requests, where a stride of 0 would never advance.
    const std::size_t stride = std::max<std::size_t>(1, sent.size() / positionsPerStep);
    // turn counts the positions taken and picks the way to fail. Picked by position instead, a
    // stride of 2 over six ways would use the ways 0, 2 and 4 and leave out the other three.
    for (std::size_t position = 0, turn = 0; position < sent.size(); position += stride, ++turn) {
        const FaultKind& fault =
            ModelTestSupport::DriverFaultKinds()[turn % ModelTestSupport::DriverFaultKinds().size()];
        SCOPED_TRACE(sent[position].kind + " call " + std::to_string(sent[position].call) + " " + fault.name);
        // Each replay starts from a reset process state, so that nothing remembered from the run
        // before changes its requests or the handles taken from known. The test clock is installed
        // after the reset and before the new run is set up.
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        ScenarioRun run(&known);
        prepare(run, false);
        // Injected after the preparation, so that the earlier steps succeed and the fault is left
        // for the step under test.
        run.machine.InjectFault(fault.make(sent[position]));
        ParameterDictionary parameters;
        ResultDictionary result;
        const bool succeeded = run.Run(step, parameters, result);
        // Cleared before the Update below, which must show what the step really did and not fail
        // from a fault that has not struck yet.
        run.machine.ClearFaults();
        if (!succeeded) {
            // A false without an error would leave the application with nothing to show, so at
            // least one is required and each must count as an error.
            ASSERT_FALSE(errorsOf(result).empty());
            for (const auto& error : errorsOf(result)) {
                EXPECT_TRUE(error->IsError());
            }
            continue;
        }
        EXPECT_TRUE(result.empty());
        ResultDictionary picture;
        run.source->Update(picture);
        // The step hit a fault and still claims success, for instance because a request was
        // repeated, so its effect must be visible.
        EXPECT_TRUE(step.shows(picture, parameters, run.state)) << "Action returned true";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ActionFaultSweep, testing::Range<std::size_t>(0, scenarioSteps),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "rename it" becomes "rename_it". The results must differ
                             // from each other, and so must the titles.
                             std::string name = scenario()[info.param].title;
                             for (char& letter : name) {
                                 // The cast is needed because std::isalnum has no defined result
                                 // for a negative char.
                                 if (!std::isalnum(static_cast<unsigned char>(letter))) {
                                     letter = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
