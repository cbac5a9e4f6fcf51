// One create from disks with a journaling drive and one create on an array, on
// the mixed server, with a request of the create failed once in one of the
// ways a driver fails: the create fails with an error (or an exception), or
// it succeeds and the volume exists. After a failure the disks the create
// claimed are pass-through again, or members of the new volume when the
// driver made it before the failure; no disk of another volume changes; the
// device events are free afterwards; nothing leaks (AddressSanitizer).
//
// A create sends up to a thousand requests and more (five discoveries of the
// server among them), so the sweep samples them: every third staging, trigger
// and new-volume request, and every n-th of the others, the fault kinds taken
// in turn.
#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeCreateActions.h"
#include "api/actions/VolumePolicies.h"
#include "locator/DeviceLocator.h"
#include "model/ModelTestMachine.h"
#include "platform/Sync.h"
#include "sim/MachineBuilder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace {

using Sent = ModelTestSupport::SentRequest;
namespace Words = Sim::RaidGroups;

using ModelTestSupport::FaultKind;

// The drivers' ways of failing, and a configuration request refused with a status word.
const std::vector<FaultKind>& faultKinds() {
    static const std::vector<FaultKind> kinds = [] {
        std::vector<FaultKind> all = ModelTestSupport::DriverFaultKinds();
        all.push_back(
            {"status word", [](const Sent& s) { return Sim::Faults::RaidStatusWord(s.kind, 11, s.call); }});
        return all;
    }();
    return kinds;
}

// Of the change requests every CHANGE_STRIDE-th is failed, of the others (the
// discoveries) every DISCOVERY_STRIDE-th.
constexpr std::size_t CHANGE_STRIDE = 3, DISCOVERY_STRIDE = 151;

bool changeRequest(const std::string& kind) {
    return kind.rfind("raid.set.", 0) == 0 || kind == "raid.get.group4";
}

// The process as at load, on the test's virtual clock, with a server of its own.
struct ProcessRestart {
    ProcessRestart() {
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
    }
};
struct FreshServer : ProcessRestart {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped{machine};
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
};

class VolumeCreateFaultSweep : public ApiTest {
protected:
    // The handles of the disks by serial number, from a discovery of a server
    // of its own (the registry gives the same handles in every fresh process).
    std::map<std::string, DWORD> handlesBySerial() {
        std::map<std::string, DWORD> handles;
        for (DWORD handle : ApiTest::handles(KraGetEndDeviceHandles, 0)) {
            _KRA_EndDeviceInfo info{};
            if (Take(KraGetEndDeviceInfo(0, handle, &info)).Succeeded()) {
                std::string serial(info.serialNo);
                handles[serial.substr(0, serial.find(' '))] = handle;
            }
        }
        return handles;
    }

    // claimedSerials: the disks the create claims; journalingSerial: its
    // journaling drive, if any, which stays marked after a failure.
    void sweep(const std::function<bool()>& run, const std::vector<std::string>& claimedSerials,
               const char* volumeName, const std::string& journalingSerial = {}) {
        std::map<std::string, DWORD> handles;
        std::vector<Sent> sent;
        {
            FreshServer fresh;
            ASSERT_TRUE(Take(KraInitialize()).Succeeded());
            sent = ModelTestSupport::RequestsSentBy(fresh.machine, [&] { ASSERT_TRUE(run()); });
            ASSERT_TRUE(Take(KraFinalize()).Succeeded());
        }
        ASSERT_GT(sent.size(), 100u);
        std::vector<Sent> sample;
        std::size_t changes = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            bool change = changeRequest(sent[i].kind);
            if ((change && changes++ % CHANGE_STRIDE == 0) || (!change && i % DISCOVERY_STRIDE == 0)) {
                sample.push_back(sent[i]);
            }
        }
        for (std::size_t i = 0; i < sample.size(); ++i) {
            const Sent& request = sample[i];
            const FaultKind& fault = faultKinds()[i % faultKinds().size()];
            SCOPED_TRACE(request.kind + " call " + std::to_string(request.call) + " " + fault.name);
            FreshServer fresh;
            Sim::SimMachine& machine = fresh.machine;
            Sim::Presets::MixedServer& server = fresh.server;
            ASSERT_TRUE(Take(KraInitialize()).Succeeded());
            Sim::RaidConfigStore& sata = *server.sata.raidConfig;
            Sim::RaidConfigStore& nvme = *server.nvme.raidConfig;
            std::vector<unsigned> claimed;
            std::optional<unsigned> journaling;
            for (unsigned d = 0; d < sata.DiskCount(); ++d) {
                if (std::find(claimedSerials.begin(), claimedSerials.end(), sata.DiskSerialNumber(d)) !=
                    claimedSerials.end()) {
                    claimed.push_back(d);
                }
                if (sata.DiskSerialNumber(d) == journalingSerial) {
                    journaling = d;
                }
            }
            auto othersOf = [&](Sim::RaidConfigStore& store) {
                std::vector<std::pair<std::uint32_t, std::vector<unsigned>>> others;
                for (unsigned d = 0; d < store.DiskCount(); ++d) {
                    bool ours =
                        std::find(claimed.begin(), claimed.end(), d) != claimed.end() || journaling == d;
                    if (&store != &sata || !ours) {
                        others.push_back({store.DiskWords(d)[Words::Disk::USAGE], {}});
                    }
                }
                for (unsigned a = 0; a < store.ArrayCount(); ++a) {
                    others.push_back({a, store.ArrayMembers(a)});
                }
                return others;
            };
            auto sataBefore = othersOf(sata);
            auto nvmeBefore = othersOf(nvme);
            std::size_t volumesBefore = sata.VolumeCount();

            machine.InjectFault(fault.make(request));
            bool succeeded = false;
            bool thrown = false;
            try {
                succeeded = run();
            } catch (const CConsolidatedError&) {
                thrown = true;
            }
            machine.ClearFaults();

            bool created = false;
            for (unsigned v = 0; v < sata.VolumeCount(); ++v) {
                created = created || sata.VolumeName(v) == volumeName;
            }
            // Where the fault struck, and the last request of the parse and create
            // steps as they were sent.
            std::vector<Sim::LoggedRequest> log = machine.Log();
            std::size_t faulted = log.size(), lastStaging = 0;
            bool parseBegan = false;
            std::map<std::string, unsigned> calls;
            for (std::size_t at = 0; at < log.size(); ++at) {
                if (++calls[log[at].kind] == request.call && log[at].kind == request.kind) {
                    faulted = at;
                }
                if (log[at].kind == "raid.set.group4" || log[at].kind == "raid.get.group4" ||
                    log[at].kind == "raid.set.field74") {
                    lastStaging = at;
                    parseBegan = parseBegan || log[at].kind == "raid.set.group4";
                }
            }
            if (succeeded) {
                EXPECT_TRUE(created);
                EXPECT_EQ(sata.VolumeCount(), volumesBefore + 1);
            } else {
                // Claimed disks are pass-through again, members of the volume when the
                // driver made it before the failure, or still claimed when the create
                // ended before the parse step or the fault struck its clean-up.
                bool mayStayClaimed = !parseBegan || faulted > lastStaging;
                for (unsigned d : claimed) {
                    std::uint32_t usage = sata.DiskWords(d)[Words::Disk::USAGE];
                    bool member = false;
                    for (unsigned a = 0; a < sata.ArrayCount(); ++a) {
                        std::vector<unsigned> members = sata.ArrayMembers(a);
                        member = member || std::find(members.begin(), members.end(), d) != members.end();
                    }
                    EXPECT_TRUE(usage == Sim::RaidDiskUsage::PASS_THROUGH || (member && created) ||
                                (mayStayClaimed && usage == Sim::RaidDiskUsage::AVAILABLE))
                        << "disk " << d << " usage " << usage << (thrown ? " (thrown)" : "");
                }
            }
            if (journaling) {
                std::uint32_t usage = sata.DiskWords(*journaling)[Words::Disk::USAGE];
                EXPECT_TRUE(usage == Sim::RaidDiskUsage::PASS_THROUGH ||
                            usage == Sim::RaidDiskUsage::AVAILABLE || usage == Sim::RaidDiskUsage::JOURNALING)
                    << "journaling drive usage " << usage;
            }
            // No disk of another volume changed; a new array comes after the others.
            auto sataAfter = othersOf(sata);
            sataAfter.resize(std::min(sataAfter.size(), sataBefore.size()));
            EXPECT_EQ(sataAfter, sataBefore);
            EXPECT_EQ(othersOf(nvme), nvmeBefore);
            // The member checkboxes are left cleared, but for one whose clearing was the faulted write.
            unsigned checked = 0;
            for (unsigned d = 0; d < sata.DiskCount(); ++d) {
                checked += sata.DiskWords(d)[Words::Disk::MEMBER_CHECKBOX] != 0 ? 1 : 0;
            }
            EXPECT_LE(checked, request.kind == "raid.set.field199" ? 1u : 0u);
            for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
                HANDLE event = DeviceLocator::GetEntry(index)->event;
                ASSERT_NE(event, nullptr);
                EXPECT_EQ(Platform::WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "entry " << index;
                Platform::SetEvent(event);
            }
            EXPECT_TRUE(machine.Violations().empty());
            EXPECT_TRUE(Take(KraFinalize()).Succeeded());
        }
    }
};

TEST_F(VolumeCreateFaultSweep, CreateFromDisksWithAJournalingDrive) {
    Sim::Presets::BuildMixedServer(machine_);
    std::map<std::string, DWORD> handles = handlesBySerial();
    const auto& free = Sim::Presets::SERVER_FREE_SATA_DISKS;
    std::vector<std::uint32_t> disks = {handles[free[0]], handles[free[1]], handles[free[2]]};
    DWORD journaling = handles[free[3]];
    auto run = [&] {
        _ZUL_CreateFromDisksParams params{};
        params.disks = disks.data();
        params.diskCount = 3;
        std::strncpy(params.volumeName, "SweptParity", sizeof params.volumeName - 1);
        params.raidLevel = Raid5;
        params.stripSize = StripSize64kB;
        params.raidWriteHole = RwhPolicyJournalingDrive;
        params.journalingDrive = journaling;
        DWORD handle = 0;
        return Take(KraVolumeCreateFromDisks(params, &handle)).Succeeded();
    };
    sweep(run, {free[0], free[1], free[2]}, "SweptParity", free[3]);
}

TEST_F(VolumeCreateFaultSweep, CreateOnAnArray) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD array = 0;
    for (DWORD handle : ApiTest::handles(KraGetVolumeHandles, 0)) {
        _KRA_VolumeInfo info{};
        if (Take(KraGetVolumeInfo(0, handle, &info)).Succeeded() &&
            std::string(info.volumeName) == Sim::Presets::SERVER_MIRROR_VOLUME) {
            array = info.arrayHandle;
        }
    }
    ASSERT_NE(array, 0u);
    auto run = [&] {
        _ZUL_CreateFromArrayParams params{};
        params.array = array;
        std::strncpy(params.volumeName, "SweptSecond", sizeof params.volumeName - 1);
        params.raidLevel = Raid1;
        params.stripSize = StripSize64kB;
        return Take(KraVolumeCreate(params)).Succeeded();
    };
    sweep(run, {}, "SweptSecond");
}

} // namespace
