// Disk actions on a simulated machine: the disks by serial number, their
// records as a new discovery shows them, and the requests an action sends.
#pragma once

#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/actions/DiskActions.h"
#include "sim/MachineBuilder.h"

#include <string>

class DiskActionTest : public ApiTest {
protected:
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

    // The disk's record as a discovery finds it now (a temporary session).
    _KRA_EndDeviceInfo diskInfo(const std::string& serial) {
        for (DWORD handle : handles(KraGetEndDeviceHandles, 0)) {
            _KRA_EndDeviceInfo info{};
            // The record's serial number is padded with blanks.
            if (Take(KraGetEndDeviceInfo(0, handle, &info)).Succeeded() &&
                std::string(info.serialNo).substr(0, std::string(info.serialNo).find(' ')) == serial) {
                return info;
            }
        }
        ADD_FAILURE() << "no disk " << serial;
        return {};
    }
    DWORD diskHandle(const std::string& serial) { return diskInfo(serial).endDeviceHandle; }

    // The RAID ordinal of the disk on the port.
    static unsigned ordinalOfPort(const Sim::BuiltController& built, std::size_t port) {
        return Sim::MachineBuilder::RaidOrdinalOfPort(built, port);
    }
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
