// Every disk action on the mixed server with one of its requests failed, in
// each way a driver can fail: the action either fails with an error, or it
// succeeds and the next discovery shows the change (never success without it);
// the device events are free afterwards, and nothing leaks (AddressSanitizer).
// Every request of the change (staging, validation, trigger, wait) is failed in
// every way; of the discovery and the disk's reading before it every tenth
// request, in one way each (in turn), as the session and end-device fault
// sweeps cover those in full.
#include "DiskActionTestMachine.h"

#include "api/DiskStateRules.h"
#include "model/ModelTestMachine.h"
#include "sim/MiniportDriver.h"

#include <functional>
#include <tuple>

namespace {

using Server = Sim::Presets::MixedServer;
using Sent = ModelTestSupport::SentRequest;

constexpr std::size_t DISCOVERY_STRIDE = 10;
// The runs of each action are shared out among this many tests.
constexpr unsigned SHARDS = 3;

using ModelTestSupport::FaultKind;
const std::vector<FaultKind>& faultKinds() {
    return ModelTestSupport::DriverFaultKinds();
}

struct SweptAction {
    const char* name;
    std::function<_KRA_Error(DWORD)> run;
    const char* disk;
    std::function<void(Server&)> setup;
    DiskRole after;
};

void nothing(Server&) {}

_KRA_Error unlockWithUserPassword(DWORD disk) {
    _ZUL_DiskUnlockInfo info{};
    std::snprintf(info.password, sizeof info.password, "%s", Sim::Presets::LOCKED_DISK_USER_PASSWORD);
    info.IsUserLevelPassword = 1;
    _KRA_Error result = KraDiskUnlock(disk, &info);
    std::memset(info.password, 0, sizeof info.password);
    return result;
}

const std::vector<SweptAction>& sweptActions() {
    auto journalingDrive = [](Server& server) {
        store(server).DiskWords(FREE_ORDINAL)[Sim::RaidGroups::Disk::USAGE] = Sim::RaidDiskUsage::JOURNALING;
    };
    static const std::vector<SweptAction> actions = {
        {"MarkAsSpare",
         [](DWORD d) { return KraDiskMarkAsSpare(d, 0); },
         FREE_DISK,
         nothing,
         {KraDiskStateNormal, KraDiskUsageSpare}},
        {"MarkAsSpareOnNvme",
         [](DWORD d) { return KraDiskMarkAsSpare(d, 0); },
         FREE_NVME_DISK,
         nothing,
         {KraDiskStateNormal, KraDiskUsageSpare}},
        {"MarkAsJournaling",
         [](DWORD d) { return KraDiskMarkAsJournaling(d, 0); },
         FREE_DISK,
         nothing,
         {KraDiskStateNormal, KraDiskUsageJournaling}},
        {"UnmarkAsSpare",
         KraDiskUnmarkAsSpare,
         SPARE_DISK,
         nothing,
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"UnmarkAsJournaling",
         KraDiskUnmarkAsJournaling,
         FREE_DISK,
         journalingDrive,
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"ClearMetadataOfAManuallyOfflineSpare",
         KraDiskClearMetadata,
         SPARE_DISK,
         [](Server& server) { store(server).SetManualOffline(SPARE_ORDINAL, true); },
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"MarkAsNormal",
         KraDiskMarkAsNormal,
         MEMBER_DISK,
         [](Server& server) { store(server).SetFailed(MEMBER_ORDINAL, true); },
         {KraDiskStateNormal, KraDiskUsageArrayMember}},
        {"ResetSmartEvent",
         KraDiskResetSmartEvent,
         FREE_DISK,
         [](Server& server) { store(server).SetSmartEvent(FREE_ORDINAL, true); },
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"Unlock", unlockWithUserPassword, LOCKED_DISK, nothing, {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"MarkAsFailed", KraDiskMarkAsFailed, FREE_DISK, nothing, {KraDiskStateFailed, KraDiskUsagePassThru}},
        {"Claim", KraDiskClaim, FREE_DISK, nothing, {KraDiskStateNormal, KraDiskUsageUnknown}},
        {"SetSmartEvent",
         KraDiskSetSmartEvent,
         FREE_DISK,
         nothing,
         {KraDiskStateSmartEventTriggered, KraDiskUsagePassThru}},
        {"MarkAsUnknown",
         KraDiskMarkAsUnknown,
         FREE_DISK,
         nothing,
         {KraDiskStateNormal, KraDiskUsageUnknown}},
        {"MarkAsOffline",
         KraDiskMarkAsOffline,
         FREE_DISK,
         nothing,
         {KraDiskStateManualOffline, KraDiskUsagePassThru}},
        {"MarkAsOnline",
         KraDiskMarkAsOnline,
         FREE_DISK,
         [](Server& server) { store(server).SetManualOffline(FREE_ORDINAL, true); },
         {KraDiskStateNormal, KraDiskUsagePassThru}},
    };
    return actions;
}

// The first request that changes something: a staged disk action or an unlock.
bool startsTheChange(const Sent& request) {
    return request.kind == Sim::RaidConfigKinds::DISK_ACTION || request.kind == Sim::MiniportKinds::UNLOCK;
}

class DiskActionFaultSweep : public DiskActionTest,
                             public testing::WithParamInterface<std::tuple<SweptAction, unsigned>> {
protected:
    static const SweptAction& action() { return std::get<0>(GetParam()); }

    // The server with the action's setup, before any request was sent.
    void prepare() {
        Server server = startServer();
        action().setup(server);
        // Only the controller acted on: the others add nothing but requests.
        if (std::string(action().disk) != FREE_NVME_DISK) {
            caseMachine().Node(server.nvme.node).present = false;
        }
        caseMachine().Node(server.spanning.node).present = false;
    }

    // The disk's state and usage as a discovery finds them in its record.
    static DiskRole roleAfterDiscovery(DWORD disk) {
        Session session;
        CConsolidatedError populated = session.Populate();
        Disk* found = session.GetDiskByHandle(disk);
        if (CConsolidatedError::IsError(populated) || found == nullptr || !found->HasRaidRecord()) {
            ADD_FAILURE() << "the disk is not found";
            return {};
        }
        CIoctlRaidDiskGroup& record = *found->GetRaidDiskGroup();
        return {DiskStatesOfFlags(record.GetDiskStateFlags()).kraDiskState,
                DiskUsageOfCode(record.GetDiskUsageCode())};
    }

    struct Run {
        Sent request;
        const FaultKind* fault;
    };
};

TEST_P(DiskActionFaultSweep, EveryRequestFailedOnceInEveryWay) {
#if defined(_WIN32)
    // Thousands of actions take too long under wine; the Windows build runs the
    // single actions, the sweep runs in the Linux configurations.
    GTEST_SKIP() << "the fault sweep runs in the Linux configurations";
#endif
    const SweptAction& action = DiskActionFaultSweep::action();
    const unsigned shard = std::get<1>(GetParam());
    // Handles are handed out in discovery order from a fresh process state, so
    // the disk has this handle in every run.
    prepare();
    DWORD disk = diskHandle(action.disk);
    prepare();
    std::vector<Sent> sent = ModelTestSupport::RequestsSentBy(caseMachine(), [&] {
        KraResult clean = Take(action.run(disk));
        ASSERT_TRUE(clean.Succeeded()) << std::hex << clean.errorCode << " " << clean.message;
    });
    ASSERT_EQ(roleAfterDiscovery(disk), action.after);

    const std::vector<FaultKind>& kinds = faultKinds();
    std::vector<Run> runs;
    bool change = false;
    for (std::size_t position = 0; position < sent.size(); ++position) {
        change = change || startsTheChange(sent[position]);
        std::size_t sample = position / DISCOVERY_STRIDE;
        if (change) {
            // Each way in one of the shards, which take the ways in turn from request to request.
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                if ((position + k) % SHARDS == shard) {
                    runs.push_back({sent[position], &kinds[k]});
                }
            }
        } else if (position % DISCOVERY_STRIDE == 0 && sample % SHARDS == shard) {
            runs.push_back({sent[position], &kinds[(sample / SHARDS) % kinds.size()]});
        }
    }
    ASSERT_TRUE(change);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.request.kind + " call " + std::to_string(run.request.call) + " " + run.fault->name);
        prepare();
        caseMachine().InjectFault(run.fault->make(run.request));
        KraResult result;
        bool thrown = false;
        try {
            result = Take(action.run(disk));
        } catch (const CConsolidatedError&) {
            thrown = true;
        }
        caseMachine().ClearFaults();
        expectDeviceEventsFree();
        if (!thrown && result.Succeeded()) {
            EXPECT_EQ(roleAfterDiscovery(disk), action.after);
        } else if (!thrown) {
            EXPECT_NE(result.errorType, 0u);
            EXPECT_NE(result.status, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, DiskActionFaultSweep,
                         testing::Combine(testing::ValuesIn(sweptActions()), testing::Range(0u, SHARDS)),
                         [](const testing::TestParamInfo<std::tuple<SweptAction, unsigned>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
