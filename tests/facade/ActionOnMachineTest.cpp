// AxoDataSource::Action on the simulated server: an action without its required
// parameters sends nothing to the hardware, and a name that no action carries
// sends nothing either.
#include "ResultReading.h"

#include "facade/AxoDataSource.h"

#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AxoData;
using FacadeTestSupport::errorsOf;
using FacadeTestSupport::narrow;

// Every action that has a required parameter.
const char16_t* const actionsWithParameters[] = {
    u"DiskClearMetadata",   u"DiskMarkAsSpare",       u"DiskMarkAsJournaling",  u"DiskUnmarkAsJournaling",
    u"DiskUnmarkAsSpare",   u"DiskMarkAsNormal",      u"DiskUnlock",            u"DiskAssignStoragePool",
    u"DiskResetSmartEvent", u"VolumeMarkAsNormal",    u"VolumeRebuild",         u"VolumeDelete",
    u"VolumeCreateFromDisks", u"VolumeCreateFromArray", u"RaidLevelModify",     u"VolumeRename",
    u"AddDisksToArray",     u"ExpandVolume",          u"CanExpandVolume",       u"VolumeSetCachePolicy",
    u"VolumeSetRwhPolicy",  u"VolumeInitialize",      u"VolumeVerify",          u"VolumeCancelVerify",
    u"ArraySetWriteCacheState", u"PhyLocate",         u"PhyRemove",             u"SetReadPatrolState",
    u"SetRohiState",
};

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
        ASSERT_EQ(errorsOf(result).size(), 1u);
        EXPECT_EQ(errorsOf(result)[0]->ErrorType, 4);
        EXPECT_EQ(machine.Log().size(), 0u);
    }
    ParameterDictionary parameters{{u"name", Object(std::u16string(u"Format"))}};
    ResultDictionary result;
    EXPECT_FALSE(source.Action(parameters, result));
    parameters = {{u"name", Object(std::u16string(u"UpdateData"))}};
    EXPECT_TRUE(source.Action(parameters, result));
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(machine.Log().size(), 0u);
}

} // namespace
