// Volume creates on a simulated machine: a SATA controller with six healthy
// pass-through disks (ports 0 to 3 and 5; port 4's is locked), the parameter
// records as the facade fills them, and the volumes a discovery finds after.
#pragma once

#include "DiskActionTestMachine.h"

#include "api/KraArrayQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeCreateActions.h"
#include "api/actions/VolumePolicies.h"
#include "support/RequestLog.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class VolumeCreateTest : public DiskActionTest {
protected:
    // Serial numbers of the free disks by port.
public:
    static constexpr const char* FREE_DISKS[] = {"QS2400A0001", "QS2400A0002", "QH1000B0003", "QH1000B0013",
                                                 "QH1000B0015"};
    static constexpr char LOCKED_DISK[] = "QH1000B0004";

protected:
    // The workstation's controller with disks on every port and a RAID disk
    // record for each; adjust changes the model before it is built.
    Sim::BuiltController buildSataWithSixDisks(const std::function<void(Sim::SimController&)>& adjust = {}) {
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        for (std::size_t port : {3u, 5u}) {
            Sim::IdentifySpec wanted;
            wanted.serialNumber = port == 3 ? "QH1000B0013" : "QH1000B0015";
            wanted.firmware = "QF1.04";
            wanted.model = "Quarn HDD QH1000 1TB";
            wanted.sectors = 1953525168;
            model.ports[port].disk = Sim::SataDisk::FromSpec(wanted);
        }
        for (Sim::SataPort& port : model.ports) {
            if (port.disk) {
                port.disk->raidRecord = true;
            }
        }
        if (adjust) {
            adjust(model);
        }
        Sim::MachineBuilder builder(machine_);
        Sim::BuiltController built = builder.AddSataRaidController(model);
        // The operating system's drives report the disks' serial numbers, the locked disk's last.
        drives_.clear();
        for (unsigned number = 0; number < 6; ++number) {
            drives_.push_back(builder.AddPhysicalDrive(number));
            drives_.back()->serial = number < 5 ? FREE_DISKS[number] : LOCKED_DISK;
        }
        return built;
    }

    static _ZUL_CreateFromDisksParams fromDisks(std::vector<std::uint32_t>& disks, const char* name,
                                                std::uint32_t level, std::uint32_t strip = StripSize64kB) {
        _ZUL_CreateFromDisksParams params{};
        params.disks = disks.data();
        params.diskCount = static_cast<std::uint32_t>(disks.size());
        std::strncpy(params.volumeName, name, sizeof params.volumeName - 1);
        params.raidLevel = level;
        params.stripSize = strip;
        return params;
    }

    struct Created {
        KraResult result;
        DWORD handle;
    };
    static Created create(const _ZUL_CreateFromDisksParams& params, DWORD initialHandle = 0x12345678) {
        DWORD handle = initialHandle;
        KraResult result = Take(KraVolumeCreateFromDisks(params, &handle));
        return {result, handle};
    }

    // The volume of that name as a discovery finds it now.
    std::optional<_KRA_VolumeInfo> volumeNamed(const std::string& name) {
        for (DWORD handle : handles(KraGetVolumeHandles, 0)) {
            _KRA_VolumeInfo info{};
            if (Take(KraGetVolumeInfo(0, handle, &info)).Succeeded() && name == info.volumeName) {
                return info;
            }
        }
        return std::nullopt;
    }
    // The array of that handle as a discovery finds it now.
    _KRA_ArrayInfo arrayInfo(DWORD array) {
        _KRA_ArrayInfo info{};
        EXPECT_KRA_OK(KraGetArrayInfo(0, array, &info));
        return info;
    }
    // As the parameter records hold them.
    std::vector<std::uint32_t> diskHandles(std::initializer_list<const char*> serials) {
        std::vector<std::uint32_t> list;
        for (const char* serial : serials) {
            list.push_back(diskHandle(serial));
        }
        return list;
    }

    // The operating system's drives, in number order.
    std::vector<std::shared_ptr<Sim::PhysicalDrive>> drives_;
};

// The six-disk SATA controller, built for each test.
class VolumeCreateSataTest : public VolumeCreateTest {
protected:
    void SetUp() override {
        VolumeCreateTest::SetUp();
        sata_ = buildSataWithSixDisks();
    }
    Sim::RaidConfigStore& store() { return *sata_.raidConfig; }
    unsigned ordinalOfPort(std::size_t port) { return Sim::MachineBuilder::RaidOrdinalOfPort(sata_, port); }

    Sim::BuiltController sata_;
};
