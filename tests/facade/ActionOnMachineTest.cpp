// AxoDataSource::Action on the simulated server: an action without its required
// parameters sends nothing to the hardware, and a name that no action carries
// sends nothing either.
#include "ResultReading.h"

#include "facade/AxoDataSource.h"
#include "facade/KraFunctions.h"

#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using namespace AxoData;
using FacadeTestSupport::errorsOf;
using FacadeTestSupport::narrow;

// Every action that has a required parameter.
const char16_t* const actionsWithParameters[] = {
    u"DiskClearMetadata",
    u"DiskMarkAsSpare",
    u"DiskMarkAsJournaling",
    u"DiskUnmarkAsJournaling",
    u"DiskUnmarkAsSpare",
    u"DiskMarkAsNormal",
    u"DiskUnlock",
    u"DiskAssignStoragePool",
    u"DiskResetSmartEvent",
    u"VolumeMarkAsNormal",
    u"VolumeRebuild",
    u"VolumeDelete",
    u"VolumeCreateFromDisks",
    u"VolumeCreateFromArray",
    u"RaidLevelModify",
    u"VolumeRename",
    u"AddDisksToArray",
    u"ExpandVolume",
    u"CanExpandVolume",
    u"VolumeSetCachePolicy",
    u"VolumeSetRwhPolicy",
    u"VolumeInitialize",
    u"VolumeVerify",
    u"VolumeCancelVerify",
    u"ArraySetWriteCacheState",
    u"PhyLocate",
    u"PhyRemove",
    u"SetReadPatrolState",
    u"SetRohiState",
};

// Tests that each listed function is set, without calling it. The list is kept by hand, so a
// function added to KraFunctions is checked once it is added here too.
TEST(ActionOnMachine, TheLibraryProvidesEveryActionsFunction) {
    const KraFunctions& kra = LibraryKraFunctions();
    const bool bound[] = {
        bool(kra.diskClearMetadata),
        bool(kra.diskMarkAsSpare),
        bool(kra.diskMarkAsJournaling),
        bool(kra.diskUnmarkAsJournaling),
        bool(kra.diskUnmarkAsSpare),
        bool(kra.diskMarkAsNormal),
        bool(kra.diskUnlock),
        bool(kra.diskAssignStoragePool),
        bool(kra.diskResetSmartEvent),
        bool(kra.volumeMarkAsNormal),
        bool(kra.volumeRebuild),
        bool(kra.volumeDelete),
        bool(kra.volumeCreateFromDisks),
        bool(kra.volumeCreate),
        bool(kra.raidLevelModify),
        bool(kra.volumeRename),
        bool(kra.addDisksToArray),
        bool(kra.expandVolume),
        bool(kra.canExpandVolume),
        bool(kra.volumeSetCachePolicy),
        bool(kra.volumeSetRwhPolicy),
        bool(kra.volumeInitialize),
        bool(kra.volumeVerify),
        bool(kra.volumeCancelVerify),
        bool(kra.arraySetWriteCacheState),
        bool(kra.phyLocate),
        bool(kra.phyRemove),
        bool(kra.setVolCacheSize),
        bool(kra.rescan),
        bool(kra.passthroughCommand),
        bool(kra.readStorageArea),
        bool(kra.writeStorageArea),
        bool(kra.readPatrolSetState),
        bool(kra.rohiSetState),
        bool(kra.refreshPartitionInfo),
    };
    // A failure gives the position in bound, counted from 0: entry 0 is diskClearMetadata and
    // entry 3 is diskUnmarkAsJournaling.
    for (std::size_t entry = 0; entry < std::size(bound); ++entry) {
        EXPECT_TRUE(bound[entry]) << "entry " << entry;
    }
}

// The four stubs answer not supported, which the facade discards.
TEST(ActionOnMachine, TheStubsSucceedWithoutEffect) {
    // The order of these objects matters: locals are destroyed in reverse, so the data source goes
    // first, then the scope, and the machine both depend on goes last.
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::BuildMixedServer(machine);
    AxoDataSource source;
    // Cleared after the server and the data source are set up, so that the count at the end covers
    // the actions alone.
    machine.ClearLog();
    for (const char16_t* name :
         {u"SetVolCacheSize", u"PassthroughCommand", u"ReadStorageArea", u"WriteStorageArea"}) {
        SCOPED_TRACE(narrow(name));
        // The name is the sole entry. These four actions must succeed without further parameters,
        // unlike those in actionsWithParameters.
        ParameterDictionary parameters{{u"name", Object(std::u16string(name))}};
        ResultDictionary result;
        EXPECT_TRUE(source.Action(parameters, result));
        EXPECT_TRUE(result.empty());
    }
    EXPECT_EQ(machine.Log().size(), 0u);
}

// Each refused action must report exactly one error and leave the log empty. The log is checked
// inside the loop, so that the trace names the action that sent something.
TEST(ActionOnMachine, AnActionWithoutItsParametersSendsNothing) {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::BuildMixedServer(machine);
    AxoDataSource source;
    machine.ClearLog();
    for (const char16_t* name : actionsWithParameters) {
        SCOPED_TRACE(narrow(name));
        ParameterDictionary parameters{{u"name", Object(std::u16string(name))}};
        ResultDictionary result;
        EXPECT_FALSE(source.Action(parameters, result));
        // An ASSERT, because the next line reads element 0 and there must be one.
        ASSERT_EQ(errorsOf(result).size(), 1u);
        EXPECT_EQ(errorsOf(result)[0]->ErrorType, 4);
        EXPECT_EQ(machine.Log().size(), 0u);
    }
    // No action is called "Format", so Action returns false for it, while "UpdateData" needs
    // nothing but its name and succeeds.
    ParameterDictionary parameters{{u"name", Object(std::u16string(u"Format"))}};
    ResultDictionary result;
    EXPECT_FALSE(source.Action(parameters, result));
    parameters = {{u"name", Object(std::u16string(u"UpdateData"))}};
    EXPECT_TRUE(source.Action(parameters, result));
    // This is the dictionary that the refused "Format" was given before, so it must be empty now
    // whatever that call left in it.
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(machine.Log().size(), 0u);
}

} // namespace
