// Delete, rename, rebuild and the write-hole policy switch on the mixed server,
// with one request of the action failed in one way a driver can fail: the
// action fails with an error (or an exception passes out of it), or it
// succeeds and a new session shows the change; either way no other volume or
// disk changes, every device event is free again, and nothing leaks
// (AddressSanitizer).
//
// Every request that changes the configuration is failed in two ways; of the
// others (the reads of the discoveries an action makes) every thirteenth, each in
// one way, the ways taken in turn, so that a sweep stays short.
#include "VolumeActionServer.h"

#include "locator/DeviceLocatorTable.h"
#include "model/ModelTestMachine.h"
#include "platform/Sync.h"

#include <functional>
#include <set>

namespace {

using namespace VolumeActionServer;
using Sent = ModelTestSupport::SentRequest;

using FaultKind = ModelTestSupport::FaultKind;

const std::vector<FaultKind>& faultKinds() {
    return ModelTestSupport::DriverFaultKinds();
}

constexpr std::size_t READ_STRIDE = 13;

struct SweptAction {
    std::function<void(Sim::Presets::MixedServer&)> prepare;
    std::function<_KRA_Error(const Picture&)> act;
    // The volumes and disks the action may change.
    std::set<std::string> volumes, disks;
    // What a new session shows after the action succeeded.
    std::function<void(const Picture& before, const Picture& after)> expectChange;
};

class VolumeActionFaultSweep : public testing::TestWithParam<const char*> {
protected:
    static SweptAction actionNamed(const std::string& name);

    // A clean process on a new server prepared for the action; the picture before it.
    struct Run {
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped{machine};
        // Without the free disks, which only add more of the same requests to each discovery.
        Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine, {false, false});
    };
    static std::unique_ptr<Run> start(const SweptAction& action) {
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        auto run = std::make_unique<Run>();
        action.prepare(run->server);
        EXPECT_TRUE(Take(KraInitialize()).Succeeded());
        return run;
    }
    // The faults of the sweep: which request in which way.
    static std::vector<std::pair<Sent, std::size_t>> faultsOf(const std::vector<Sent>& sent) {
        std::vector<std::pair<Sent, std::size_t>> faults;
        std::size_t turn = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            bool change = sent[i].kind.rfind("raid.set.", 0) == 0;
            if (change) {
                faults.emplace_back(sent[i], turn++ % faultKinds().size());
                faults.emplace_back(sent[i], turn++ % faultKinds().size());
            } else if (i % READ_STRIDE == 0) {
                faults.emplace_back(sent[i], turn++ % faultKinds().size());
            }
        }
        return faults;
    }
};

SweptAction VolumeActionFaultSweep::actionNamed(const std::string& name) {
    using Sim::Presets::SERVER_MIRROR_VOLUME;
    using Sim::Presets::SERVER_STRIPE_VOLUME;
    auto none = [](Sim::Presets::MixedServer&) {};
    if (name == "delete") {
        return {none,
                [](const Picture& p) { return KraVolumeDelete(p.volumeHandles.at(SERVER_STRIPE_VOLUME)); },
                {SERVER_STRIPE_VOLUME},
                {"QN1000M0201", "QN1000M0202"},
                [](const Picture&, const Picture& after) {
                    EXPECT_EQ(after.volumes.count(SERVER_STRIPE_VOLUME), 0u);
                    for (const char* serial : {"QN1000M0201", "QN1000M0202"}) {
                        ASSERT_EQ(after.disks.count(serial), 1u) << serial;
                        EXPECT_EQ(std::get<0>(after.disks.at(serial)), KraDiskUsagePassThru) << serial;
                        EXPECT_EQ(std::get<2>(after.disks.at(serial)), "") << serial;
                    }
                }};
    }
    if (name == "rename") {
        return {none,
                [](const Picture& p) {
                    return KraVolumeRename(p.volumeHandles.at(SERVER_MIRROR_VOLUME), "Renamed");
                },
                {SERVER_MIRROR_VOLUME, "Renamed"},
                {},
                [](const Picture& before, const Picture& after) {
                    EXPECT_EQ(after.volumes.count(SERVER_MIRROR_VOLUME), 0u);
                    ASSERT_EQ(after.volumes.count("Renamed"), 1u);
                    EXPECT_EQ(after.volumes.at("Renamed"), before.volumes.at(SERVER_MIRROR_VOLUME));
                }};
    }
    if (name == "rebuild") {
        return {FailMirrorMember,
                [](const Picture& p) {
                    return KraVolumeRebuild(p.volumeHandles.at(SERVER_MIRROR_VOLUME),
                                            p.diskHandles.at(SPARE));
                },
                {SERVER_MIRROR_VOLUME},
                // The mirror's other member sees its array's members change.
                {SPARE, MIRROR_MEMBER, "QS2400A0001"},
                [](const Picture&, const Picture& after) {
                    EXPECT_EQ(std::get<0>(after.volumes.at(SERVER_MIRROR_VOLUME)), KraVolumeStateRebuilding);
                    EXPECT_EQ(std::get<0>(after.disks.at(SPARE)), KraDiskUsageArrayMember);
                    EXPECT_EQ(std::get<2>(after.disks.at(SPARE)), "QS2400A0001,QH1000B0003");
                }};
    }
    return {none,
            [](const Picture& p) {
                return KraVolumeSetRwhPolicy(p.volumeHandles.at(SERVER_MIRROR_VOLUME), 0,
                                             RwhPolicyDistributed);
            },
            {SERVER_MIRROR_VOLUME},
            {},
            [](const Picture&, const Picture& after) {
                EXPECT_EQ(std::get<1>(after.volumes.at(SERVER_MIRROR_VOLUME)), KraRwhModeDistributed);
            }};
}

// The driver's volumes and disks, by name and serial number: state, policies
// and array members of a volume, usage, state and array of a disk.
std::map<std::string, std::string> driverView(Sim::Presets::MixedServer& server) {
    namespace G = Sim::RaidGroups;
    std::map<std::string, std::string> view;
    for (Sim::BuiltController* built : {&server.sata, &server.nvme, &server.spanning}) {
        Sim::RaidConfigStore& store = *built->raidConfig;
        auto membersOf = [&](unsigned array) {
            std::string members;
            for (unsigned disk : store.ArrayMembers(array)) {
                members += store.DiskSerialNumber(disk) + ",";
            }
            return members;
        };
        for (unsigned v = 0; v < store.VolumeCount(); ++v) {
            const Sim::RecordWords& config = store.DeviceConfigWords(v);
            view[store.VolumeName(v)] = std::to_string(store.VolumeWords(v)[G::Volume::STATE]) + " " +
                                        std::to_string(config[G::DeviceConfig::RWH_MODE]) + " " +
                                        std::to_string(config[G::DeviceConfig::CACHE_MODE]) + " " +
                                        membersOf(store.ArrayOfVolume(v));
        }
        for (unsigned d = 0; d < store.DiskCount(); ++d) {
            Sim::RecordWords record;
            store.ReadRecord(G::DISK, d, 0, record);
            view[store.DiskSerialNumber(d)] = std::to_string(record[G::Disk::USAGE]) + " " +
                                              std::to_string(record[G::Disk::STATE_FLAGS]) + " " +
                                              std::to_string(record[G::Disk::ARRAY_ORD]);
        }
    }
    return view;
}

// The volumes and disks outside the set, as they are.
template <typename Map> Map without(const Map& all, const std::set<std::string>& names) {
    Map rest;
    for (const auto& [name, value] : all) {
        if (names.count(name) == 0) {
            rest.emplace(name, value);
        }
    }
    return rest;
}

TEST_P(VolumeActionFaultSweep, EveryChangeRequestAndSomeReadsFailedOnce) {
    SweptAction action = actionNamed(GetParam());
    Picture before;
    std::map<std::string, std::string> driverBefore;
    std::vector<Sent> sent;
    {
        std::unique_ptr<Run> clean = start(action);
        before = PictureNow();
        driverBefore = driverView(clean->server);
        EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    }
    {
        // Handles are given in the same order in a clean process: the picture's serve every run.
        std::unique_ptr<Run> clean = start(action);
        KraResult result;
        sent = ModelTestSupport::RequestsSentBy(clean->machine, [&] { result = Take(action.act(before)); });
        ASSERT_TRUE(result.Succeeded())
            << std::hex << result.errorCode << " " << result.message << result.debug;
        Picture after = PictureNow();
        action.expectChange(before, after);
        EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    }
    std::vector<std::pair<Sent, std::size_t>> faults = faultsOf(sent);
    ASSERT_GT(faults.size(), 5u);
    for (const auto& [request, kind] : faults) {
        const FaultKind& fault = faultKinds()[kind];
        SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) + " " + fault.name);
        std::unique_ptr<Run> run = start(action);
        run->machine.InjectFault(fault.make(request));
        bool failed = true;
        try {
            failed = !Take(action.act(before)).Succeeded();
        } catch (const CConsolidatedError&) {
        }
        run->machine.ClearFaults();
        for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
            HANDLE event = DeviceLocator::GetEntry(index)->event;
            ASSERT_EQ(Platform::WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "entry " << index;
            Platform::SetEvent(event);
        }
        // The driver changed nothing but what the action may change.
        std::set<std::string> touched = action.volumes;
        touched.insert(action.disks.begin(), action.disks.end());
        EXPECT_EQ(without(driverView(run->server), touched), without(driverBefore, touched));
        if (!failed) {
            // A new process state, so that no cache of the run colours the picture.
            Platform::ResetProcessState();
            Platform::InstallClock(&TestSupport::Clock());
            Platform::InstallMachine(&run->machine);
            ASSERT_TRUE(Take(KraInitialize()).Succeeded());
            Picture after = PictureNow();
            EXPECT_EQ(without(after.volumes, action.volumes), without(before.volumes, action.volumes));
            EXPECT_EQ(without(after.disks, action.disks), without(before.disks, action.disks));
            action.expectChange(before, after);
        }
        EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, VolumeActionFaultSweep,
                         testing::Values("delete", "rename", "rebuild", "rwh"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
