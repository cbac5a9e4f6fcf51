// Disk actions on a simulated machine: the disks by serial number, their
// records as a new discovery shows them, and the requests an action sends.
#pragma once

#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/actions/DiskActions.h"
#include "locator/DeviceLocator.h"
#include "sim/MachineBuilder.h"

#include <memory>
#include <string>

// The disks of the mixed server's SATA controller that the tests act on, with
// their RAID ordinals.
inline constexpr char MEMBER_DISK[] = "QS2400A0001"; // port 0, a mirror member
inline constexpr unsigned MEMBER_ORDINAL = 0;
inline constexpr char SPARE_DISK[] = "QH1000B0003"; // port 2
inline constexpr unsigned SPARE_ORDINAL = 2;
inline constexpr char LOCKED_DISK[] = "QH1000B0004"; // port 4, password-locked
inline constexpr unsigned LOCKED_ORDINAL = 3;
inline constexpr char FREE_DISK[] = "QH1000B0005"; // port 5, healthy pass-through
inline constexpr unsigned FREE_ORDINAL = 4;
inline constexpr char OTHER_FREE_DISK[] = "QH1000B0006"; // port 6
inline constexpr unsigned OTHER_FREE_ORDINAL = 5;
// The NVMe controller's free disk.
inline constexpr char FREE_NVME_DISK[] = "QN1000M0203";

inline Sim::RaidConfigStore& store(Sim::Presets::MixedServer& server) {
    return *server.sata.raidConfig;
}

class DiskActionTest : public ApiTest {
protected:
    void TearDown() override {
        caseScope_.reset();
        caseMachine_.reset();
    }

    // A fresh mixed server, from the process state at load, installed in place
    // of the previous one (one per case of a table).
    Sim::Presets::MixedServer startServer(const Sim::Presets::MixedServerOptions& options = {}) {
        caseScope_.reset();
        caseMachine_.reset();
        restart();
        caseMachine_ = std::make_unique<Sim::SimMachine>();
        caseScope_ = std::make_unique<Sim::ScopedMachine>(*caseMachine_);
        return Sim::Presets::BuildMixedServer(*caseMachine_, options);
    }
    Sim::SimMachine& caseMachine() { return *caseMachine_; }

    // Every device event of the table can be taken and given back: no action
    // kept one (a lost signal trips the clock's watchdog).
    static void expectDeviceEventsFree() {
        int count = DeviceLocator::Enumerate();
        for (int index = 0; index < count; ++index) {
            HANDLE device = DeviceLocator::Lock(DeviceLocator::GetEntry(index));
            EXPECT_NE(device, nullptr);
            DeviceLocator::Unlock(device);
        }
    }

    // The workstation's SATA controller with a RAID disk record for each disk:
    // healthy pass-through disks on ports 0, 1 and 2, the locked one on port 4.
    Sim::BuiltController buildSataWithRecords() {
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        for (Sim::SataPort& port : model.ports) {
            if (port.disk) {
                port.disk->raidRecord = true;
            }
        }
        Sim::MachineBuilder builder(machine_);
        Sim::BuiltController built = builder.AddSataRaidController(model);
        for (unsigned number = 0; number < 4; ++number) {
            builder.AddPhysicalDrive(number);
        }
        return built;
    }

    // The disk's record as a discovery finds it now (one session).
    _KRA_EndDeviceInfo diskInfo(const std::string& serial) {
        DWORD session = openSession();
        _KRA_EndDeviceInfo found{};
        bool seen = false;
        for (DWORD handle : handles(KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info{};
            // The record's serial number is padded with blanks.
            if (!seen && Take(KraGetEndDeviceInfo(session, handle, &info)).Succeeded() &&
                std::string(info.serialNo).substr(0, std::string(info.serialNo).find(' ')) == serial) {
                found = info;
                seen = true;
            }
        }
        EXPECT_KRA_OK(KraSessionClose(session));
        EXPECT_TRUE(seen) << "no disk " << serial;
        return found;
    }
    DWORD diskHandle(const std::string& serial) { return diskInfo(serial).endDeviceHandle; }

    // The RAID ordinal of the disk on the port.
    static unsigned ordinalOfPort(const Sim::BuiltController& built, std::size_t port) {
        return Sim::MachineBuilder::RaidOrdinalOfPort(built, port);
    }

private:
    std::unique_ptr<Sim::SimMachine> caseMachine_;
    std::unique_ptr<Sim::ScopedMachine> caseScope_;
};

// State and usage as the actions read them.
struct DiskRole {
    std::uint32_t state;
    std::uint32_t usage;
    bool operator==(const DiskRole&) const = default;
};
inline DiskRole roleOf(const _KRA_EndDeviceInfo& info) {
    return {info.kraDiskState, info.kraDiskUsage};
}
inline std::ostream& operator<<(std::ostream& out, const DiskRole& role) {
    return out << "state " << role.state << " usage " << role.usage;
}
