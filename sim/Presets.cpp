#include "Presets.h"

namespace Sim::Presets {
namespace {

VersionRecord version15() {
    VersionRecord record;
    record.major = 15;
    record.minor = 2;
    record.hotFix = 0;
    record.build = 1020;
    record.raidLevels = 0x0017; // Raid0, Raid1, Raid10, Raid5
    record.disksPerArray = 6;
    record.totalDisks = 6;
    record.volumesPerArray = 2;
    record.volumesPerController = 4;
    record.features1 = 1u << 29 | 1u << 26;
    return record;
}

SataDisk disk(const char* serial, const char* model, std::uint64_t sectors) {
    IdentifySpec wanted;
    wanted.serialNumber = serial;
    wanted.firmware = "QF1.04";
    wanted.model = model;
    wanted.sectors = sectors;
    return SataDisk::FromSpec(wanted);
}

} // namespace

SimController SataWorkstationController() {
    SimController controller;
    controller.objectName = "\\Device\\RaidPort0";
    controller.SetPciIdentity(0x1F5A, 0x5A22, 0x1F5A, 0x0001, 0x03, 0x010400);
    controller.hostCapabilities = 0xC734FF05; // 64-bit, NCQ, 6 Gb/s, six ports
    controller.ports.resize(6);
    for (SataPort& port : controller.ports) {
        port.capabilities = 0x00000001;
    }
    controller.ports[0].disk = disk("QS2400A0001", "Quarn SSD QX400 480GB", 937703088);
    controller.ports[1].disk = disk("QS2400A0002", "Quarn SSD QX400 480GB", 937703088);
    controller.ports[2].disk = disk("QH1000B0003", "Quarn HDD QH1000 1TB", 1953525168);
    controller.ports[4].disk = disk("QH1000B0004", "Quarn HDD QH1000 1TB", 1953525168);
    controller.ports[4].disk->Lock(LOCKED_DISK_USER_PASSWORD, LOCKED_DISK_MASTER_PASSWORD);
    controller.ports[2].currentSpeed = 2;
    controller.driverVersion = version15();
    controller.optionRomVersion = version15();
    return controller;
}

SataWorkstation BuildSataWorkstation(SimMachine& machine) {
    MachineBuilder builder(machine);
    SataWorkstation built;
    built.controller = builder.AddSataRaidController(SataWorkstationController());
    for (unsigned number = 0; number < 4; ++number) {
        built.physicalDrives.push_back(builder.AddPhysicalDrive(number));
    }
    return built;
}

namespace {

// The simulated hardware's own vendor id.
constexpr std::uint16_t QUARN_VENDOR = 0x1F5A;

SimController dictionaryController(const char* objectName, std::uint16_t deviceId, std::uint16_t build) {
    SimController controller;
    controller.objectName = objectName;
    controller.SetPciIdentity(QUARN_VENDOR, deviceId, QUARN_VENDOR, 0x0001, 0x01, 0x010400);
    controller.driverVersion = version15();
    controller.driverVersion.build = build;
    controller.optionRomVersion = version15();
    return controller;
}

ControllerNodeSpec nodeOf(const char* service, const char* description) {
    ControllerNodeSpec node;
    node.service = service;
    node.description = description;
    return node;
}

} // namespace

MixedServer BuildMixedServer(SimMachine& machine) {
    MachineBuilder builder(machine);
    MixedServer built;

    ControllerDictionaryFacts spanning;
    spanning.controllerType = 3;
    spanning.prebootDriverType = 2;
    for (std::uint32_t domain = 0; domain < 2; ++domain) {
        spanning.ports.push_back({domain, 0, 1u << domain});
        spanning.phys.push_back({domain, domain, 4});
        DictionaryEndDevice drive;
        drive.portId = domain;
        drive.targetId = domain;
        drive.serialNumber = domain == 0 ? "QN2000S0101" : "QN2000S0102";
        drive.modelNumber = "Quarn NVMe QN2000";
        drive.lbaCount = 3907029168;
        spanning.endDevices.push_back(drive);
    }
    built.spanning = builder.AddDictionaryController(dictionaryController("\\Device\\RaidPort2", 0x5C24, 2051),
                                                     spanning,
                                                     nodeOf("rvVYREP", "Quarn(R) Spanning Virtual RAID Controller"));

    SimController sata = SataWorkstationController();
    sata.objectName = "\\Device\\RaidPort0";
    sata.SetPciIdentity(QUARN_VENDOR, 0x5A2C, QUARN_VENDOR, 0x0002, 0x03, 0x010400);
    built.sata = builder.AddSataRaidController(sata);

    ControllerDictionaryFacts nvme;
    nvme.controllerType = 2;
    nvme.hardwareXor = 1;
    nvme.ports.push_back({0, 0, 1});
    nvme.phys.push_back({0, 0, 4});
    DictionaryEndDevice drive;
    drive.serialNumber = "QN1000M0201";
    drive.modelNumber = "Quarn NVMe QN1000";
    drive.lbaCount = 1953525168;
    nvme.endDevices.push_back(drive);
    built.nvme = builder.AddDictionaryController(dictionaryController("\\Device\\RaidPort1", 0x5B12, 2050), nvme,
                                                 nodeOf("rvVYRE", "Quarn(R) NVMe RAID Controller"));
    for (unsigned number = 0; number < 4; ++number) {
        builder.AddPhysicalDrive(number);
    }
    return built;
}

std::vector<BuiltController> BuildCrowdedMachine(SimMachine& machine) {
    MachineBuilder builder(machine);
    static const std::uint16_t sataIds[] = {0x5A20, 0x5A22, 0x5A26, 0x5A28, 0x5A2A, 0x5A2C, 0x5A2E};
    std::vector<BuiltController> built;
    for (unsigned index = 0; index < CROWDED_CONTROLLERS; ++index) {
        SimController controller;
        controller.objectName = "\\Device\\RaidPort" + std::to_string(index);
        controller.SetPciIdentity(QUARN_VENDOR, sataIds[index % 7], QUARN_VENDOR, static_cast<std::uint16_t>(index),
                                  0x01, 0x010400);
        controller.driverVersion = version15();
        built.push_back(builder.AddSataRaidController(controller));
    }
    return built;
}

bool BuildByName(const std::string& name, SimMachine& machine) {
    if (name == "workstation") {
        BuildSataWorkstation(machine);
    } else if (name == "server") {
        BuildMixedServer(machine);
    } else if (name == "crowded") {
        BuildCrowdedMachine(machine);
    } else if (name != "empty") {
        return false;
    }
    return true;
}

std::vector<std::string> Names() { return {"workstation", "server", "empty", "crowded"}; }

} // namespace Sim::Presets
