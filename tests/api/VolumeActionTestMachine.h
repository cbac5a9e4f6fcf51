// A SATA controller for the volume actions' tests: six disks with RAID records
// (ports 0 to 4 of 1 TB, port 5 of 100 GB) on which each test builds its arrays
// and volumes; lookups of handles and records by name and port on fresh
// sessions, and the writes an action sends, as the simulator logged them.
#pragma once

#include "ApiTestMachine.h"

#include "sim/VolumeActionRules.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeActions.h"
#include "platform/ByteOrder.h"
#include "support/RequestLog.h"

#include <string>
#include <utility>
#include <vector>

class VolumeActionTest : public ApiTest {
protected:
    static constexpr std::uint64_t LARGE_SECTORS = 1953525168, SMALL_SECTORS = 195312500;

    VolumeActionTest() {
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        for (std::size_t port = 0; port < model.ports.size(); ++port) {
            Sim::IdentifySpec disk;
            disk.serialNumber = serialOfPort(port);
            disk.model = "Quarn HDD QH1000 1TB";
            disk.firmware = "QF1.04";
            disk.sectors = port == 5 ? SMALL_SECTORS : LARGE_SECTORS;
            model.ports[port].disk = Sim::SataDisk::FromSpec(disk);
            model.ports[port].disk->raidRecord = true;
        }
        sata_ = Sim::MachineBuilder(machine_).AddSataRaidController(model);
    }

    static std::string serialOfPort(std::size_t port) { return "QVA000" + std::to_string(port); }

    Sim::RaidConfigStore& store() { return *sata_.raidConfig; }
    unsigned ordinalOfPort(std::size_t port) const {
        return Sim::MachineBuilder::RaidOrdinalOfPort(sata_, port);
    }

    // An array of the disks on the ports; returns its ordinal.
    unsigned addArray(const std::vector<std::size_t>& ports) {
        Sim::RaidArraySpec array;
        for (std::size_t port : ports) {
            array.members.push_back(ordinalOfPort(port));
        }
        return store().AddArray(array);
    }
    // A volume on the array; returns its ordinal.
    unsigned addVolume(unsigned array, const char* name, std::uint32_t level = 1,
                       std::uint32_t sizeMB = 100000) {
        Sim::RaidVolumeSpec volume;
        volume.name = name;
        volume.array = array;
        volume.raidLevel = level;
        volume.sizeMB = sizeMB;
        return store().AddVolume(volume);
    }

    // The volume of the name as a fresh session shows it; fails the test when there is none.
    _KRA_VolumeInfo volumeNamed(const std::string& name) {
        for (const _KRA_VolumeInfo& info : volumes()) {
            if (name == info.volumeName) {
                return info;
            }
        }
        ADD_FAILURE() << "no volume " << name;
        return _KRA_VolumeInfo{};
    }
    DWORD volumeHandle(const std::string& name) { return volumeNamed(name).volumeHandle; }
    std::vector<_KRA_VolumeInfo> volumes() {
        DWORD session = openSession();
        std::vector<_KRA_VolumeInfo> list;
        for (DWORD handle : handlesOf(&KraGetVolumeHandles, session)) {
            _KRA_VolumeInfo info{};
            EXPECT_KRA_OK(KraGetVolumeInfo(session, handle, &info));
            list.push_back(info);
        }
        EXPECT_KRA_OK(KraSessionClose(session));
        return list;
    }
    std::vector<std::string> volumeNames() {
        std::vector<std::string> names;
        for (const _KRA_VolumeInfo& info : volumes()) {
            names.emplace_back(info.volumeName);
        }
        return names;
    }

    // The disk of the serial number as a fresh session shows it.
    _KRA_EndDeviceInfo diskWithSerial(const std::string& serial) {
        DWORD session = openSession();
        _KRA_EndDeviceInfo found{};
        bool seen = false;
        for (DWORD handle : handlesOf(&KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info{};
            EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
            std::string shown(info.serialNo, strnlen(info.serialNo, sizeof info.serialNo));
            // ATA serial numbers come padded with blanks.
            std::size_t first = shown.find_first_not_of(' ');
            shown = first == std::string::npos ? std::string()
                                               : shown.substr(first, shown.find_last_not_of(' ') - first + 1);
            if (!seen && serial == shown) {
                found = info;
                seen = true;
            }
        }
        EXPECT_KRA_OK(KraSessionClose(session));
        EXPECT_TRUE(seen) << "no disk " << serial;
        return found;
    }
    _KRA_EndDeviceInfo diskOnPort(std::size_t port) { return diskWithSerial(serialOfPort(port)); }
    DWORD diskHandle(std::size_t port) { return diskOnPort(port).endDeviceHandle; }

    // Marks where the requests of an action begin.
    void startRecording() { log_.Restart(); }
    std::vector<Sim::LoggedRequest> recorded() const { return log_.Sent(); }
    // One write of a field: its kind, the record's ordinal and the first word written.
    struct Write {
        std::string kind;
        std::uint32_t ordinal;
        std::uint32_t value;
        bool operator==(const Write&) const = default;
    };
    // The one-field writes sent since startRecording, in order.
    std::vector<Write> writes() const {
        std::vector<Write> list;
        for (const Sim::LoggedRequest& request : recorded()) {
            if (request.kind.rfind("raid.set.field", 0) == 0 && request.input.size() >= Log::DATA + 4) {
                list.push_back({request.kind, Platform::ReadLe32(&request.input[Log::INDEX1]),
                                Platform::ReadLe32(&request.input[Log::DATA])});
            }
        }
        return list;
    }
    // The writes of one kind only.
    std::vector<Write> writesOf(const std::string& kind) const {
        std::vector<Write> list;
        for (const Write& write : writes()) {
            if (write.kind == kind) {
                list.push_back(write);
            }
        }
        return list;
    }
    // (ordinal, code) of the disk actions sent whose code is not 0.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> diskActions() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> staged;
        for (const Write& write : writesOf(DISK_ACTION)) {
            if (write.value != 0) {
                staged.emplace_back(write.ordinal, write.value);
            }
        }
        return staged;
    }
    // Discoveries since startRecording: each reads the SATA controller's AHCI information once.
    std::size_t discoveries() const {
        std::size_t count = 0;
        for (const Sim::LoggedRequest& request : recorded()) {
            count += request.kind == "miniport.ahci-info" ? 1 : 0;
        }
        return count;
    }

    static constexpr char NAME_WRITE[] = "raid.set.field834";
    static constexpr char PARAMETER_WRITE[] = "raid.set.field853";
    static constexpr char VOLUME_ACTION[] = "raid.set.field141";
    static constexpr char DISK_ACTION[] = "raid.set.field209";
    static constexpr char TRIGGER[] = "raid.set.field74";

    using Log = TestSupport::RequestLog;
    Sim::BuiltController sata_;
    Log log_{machine_};
};

// A RAID 1 volume "Mirror" on the disks of ports 0 and 1 and a RAID 0 volume
// "Stripe" on those of ports 2 and 3; the disks of ports 4 and 5 are free.
class MirrorAndStripeTest : public VolumeActionTest {
protected:
    static constexpr char MIRROR[] = "Mirror", STRIPE[] = "Stripe";

    MirrorAndStripeTest() {
        mirror_ = addVolume(addArray({0, 1}), MIRROR, 1);
        stripe_ = addVolume(addArray({2, 3}), STRIPE, 0);
    }
    void SetUp() override {
        VolumeActionTest::SetUp();
        mirrorHandle_ = volumeHandle(MIRROR);
        stripeHandle_ = volumeHandle(STRIPE);
    }
    std::uint32_t& mirrorWord(unsigned word) { return store().VolumeWords(mirror_)[word]; }

    unsigned mirror_ = 0, stripe_ = 0;
    DWORD mirrorHandle_ = 0, stripeHandle_ = 0;
};

// The status of a C API refusal: family 0xA001 with the status in the low 16 bits.
constexpr std::uint32_t StatusCode(std::uint32_t status) {
    return 0xA0010000u | status;
}
