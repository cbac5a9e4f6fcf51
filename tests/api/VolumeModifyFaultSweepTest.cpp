// One migration with an added disk and one expansion on the mixed server, with
// one request failed in turn in each way a driver can fail: the change either
// fails with an error or succeeds and the picture shows it; no other volume
// changes, every device event is free afterwards, and nothing leaks
// (AddressSanitizer). Every request of the change itself is failed twice: with
// a failed send (an error, last error 0 or a busy driver), and with one of the
// malformed replies or a refusing status word, each in turn; of the discovery
// each change starts with, every fortieth request, with a failed send in turn:
// the discovery has sweeps of its own.
#include "VolumeModifyTestMachine.h"

#include "locator/DeviceLocatorTable.h"
#include "model/ModelTestMachine.h"
#include "platform/Sync.h"

#include <cstdio>
#include <functional>

namespace {

using Sent = ModelTestSupport::SentRequest;

using FaultKind = ModelTestSupport::FaultKind;

// The driver's failures, and a RAID configuration request refused with a status word.
const std::vector<FaultKind>& faultKinds() {
    static const std::vector<FaultKind> kinds = [] {
        std::vector<FaultKind> all = ModelTestSupport::DriverFaultKinds();
        all.push_back(
            {"status word", [](const Sent& s) { return Sim::Faults::RaidStatusWord(s.kind, 7, s.call); }});
        return all;
    }();
    return kinds;
}

constexpr std::size_t DISCOVERY_SAMPLE = 40;
// The first three kinds fail the send (an error, last error 0, a busy driver);
// the others malform the reply.
constexpr std::size_t PLAIN = 3;

// A change on the mixed server's NVMe RAID 0 volume with one of its free disks.
struct Change {
    const char* name;
    std::uint32_t level;
    std::uint32_t strip;
    // The picture shows the change: the volume as it is read now.
    std::function<bool(const _KRA_VolumeInfo&)> shown;
};

class VolumeModifyFaultSweep : public VolumeModifyTestBase {
protected:
    // Builds the server afresh and finds the volume and a free disk of its controller.
    void findHandles(Sim::SimMachine& machine) {
        server_ = Sim::Presets::BuildMixedServer(machine);
        look();
        volume_ = volumeNamed(Sim::Presets::SERVER_STRIPE_VOLUME);
        disk_ = 0;
        for (unsigned d = 0; d < server_.nvme.raidConfig->DiskCount() && disk_ == 0; ++d) {
            if (server_.nvme.raidConfig->DiskWords(d)[Sim::RaidGroups::Disk::USAGE] ==
                Sim::RaidDiskUsage::PASS_THROUGH) {
                disk_ = diskOf(server_.nvme, d);
            }
        }
        ASSERT_NE(volume_, 0u);
        ASSERT_NE(disk_, 0u);
    }

    KraResult run(const Change& change) {
        return Take(modifyLevel(volume_, change.level, change.strip, {disk_}));
    }

    // The words of every volume but the changed one, on every controller.
    std::vector<Sim::RecordWords> otherVolumes() const {
        std::vector<Sim::RecordWords> words;
        for (const Sim::BuiltController* built : {&server_.sata, &server_.spanning}) {
            for (unsigned v = 0; v < built->raidConfig->VolumeCount(); ++v) {
                words.push_back(built->raidConfig->VolumeWords(v));
            }
        }
        return words;
    }

    static void expectEveryDeviceEventFree() {
        for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
            DeviceLocatorEntry* entry = DeviceLocator::GetEntry(index);
            if (entry == nullptr || entry->event == nullptr) {
                continue;
            }
            EXPECT_EQ(Platform::WaitForSingleObject(entry->event, 0), WAIT_OBJECT_0) << entry->path;
            Platform::SetEvent(entry->event);
        }
    }

    void sweep(const Change& change) {
        // The requests of one clean run, on a machine of their own.
        std::vector<Sent> sent;
        std::size_t changeStart = 0;
        {
            // The handles are the same on every machine built afresh from the process state at load.
            restart();
            Sim::SimMachine machine;
            Sim::ScopedMachine scoped(machine);
            findHandles(machine);
        }
        {
            restart();
            Sim::SimMachine machine;
            Sim::ScopedMachine scoped(machine);
            server_ = Sim::Presets::BuildMixedServer(machine);
            sent = ModelTestSupport::RequestsSentBy(machine, [&] {
                KraResult clean = run(change);
                EXPECT_TRUE(clean.Succeeded()) << std::hex << clean.errorCode << " " << clean.message;
            });
            for (std::size_t n = 0; n < sent.size(); ++n) {
                if (sent[n].kind == "raid.set.field209" || sent[n].kind == "raid.set.field199") {
                    changeStart = n;
                    break;
                }
            }
            ASSERT_GT(changeStart, 0u);
        }
        std::size_t runs = 0;
        for (std::size_t n = 0; n < sent.size(); ++n) {
            if (n < changeStart && n % DISCOVERY_SAMPLE != 0) {
                continue;
            }
            std::vector<std::size_t> kinds = {n % PLAIN};
            if (n >= changeStart) {
                kinds = {n % PLAIN, PLAIN + n % (faultKinds().size() - PLAIN)};
            }
            for (std::size_t k : kinds) {
                const FaultKind& fault = faultKinds()[k];
                SCOPED_TRACE(std::string(change.name) + ": " + sent[n].kind + " call " +
                             std::to_string(sent[n].call) + " " + fault.name);
                restart();
                Sim::SimMachine machine;
                Sim::ScopedMachine scoped(machine);
                server_ = Sim::Presets::BuildMixedServer(machine);
                std::vector<Sim::RecordWords> others = otherVolumes();
                machine.InjectFault(fault.make(sent[n]));
                KraResult result;
                bool thrown = false;
                try {
                    result = run(change);
                } catch (const CConsolidatedError&) {
                    thrown = true;
                }
                machine.ClearFaults();
                expectEveryDeviceEventFree();
                EXPECT_EQ(otherVolumes(), others);
                if (!thrown && result.Succeeded()) {
                    // Three members: the added disk among them.
                    EXPECT_TRUE(change.shown(volumeInfo(volume_)));
                    EXPECT_EQ(server_.nvme.raidConfig->ArrayMembers(0).size(), 3u);
                } else if (!thrown) {
                    EXPECT_NE(result.errorType, 0u);
                }
                ++runs;
            }
        }
        EXPECT_GT(runs, 2u * 20);
        std::printf("%s: %zu runs over %zu requests\n", change.name, runs, sent.size());
    }

    Sim::Presets::MixedServer server_;
    DWORD volume_ = 0;
    DWORD disk_ = 0;
};

TEST_F(VolumeModifyFaultSweep, MigrationWithAnAddedDisk) {
    sweep({"migration", Raid5, StripSize64kB, [](const _KRA_VolumeInfo& volume) {
               return volume.kraRaidLevel == Raid5 && volume.numDisks == 3 &&
                      volume.stripSize == StripSize64kB;
           }});
}

TEST_F(VolumeModifyFaultSweep, Expansion) {
    sweep({"expansion", Raid0, StripSize128kB, [](const _KRA_VolumeInfo& volume) {
               return volume.kraRaidLevel == Raid0 && volume.numDisks == 3;
           }});
}

} // namespace
