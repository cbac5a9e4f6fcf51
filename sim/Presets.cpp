#include "Presets.h"

#include "NvmeRaidDriver.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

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
    record.value18 = 0x007E; // strip sizes 4 kB to 128 kB
    record.features1 = 1u << 29 | 1u << 26;
    record.features2 = 1u << 3; // coercion
    // Unlock, locate LED, ROHI, read patrol and disk removal.
    record.features3 = 1u << 0 | 1u << 1 | 1u << 5 | 1u << 6 | 1u << 11;
    return record;
}

// The option ROM of the server's SATA controller: more disks in all than in one
// array, and strip sizes up to 64 kB.
VersionRecord serverOptionRom() {
    VersionRecord record = version15();
    record.totalDisks = 8;
    // Clearing bit 6 of 0x7E removes 128 kB and leaves 4 kB to 64 kB.
    record.value18 = 0x003E;
    record.features1 |= 1u << 25;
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
    // The driver keeps a record of every attached disk: pass-through, present, its size.
    for (SataPort& port : controller.ports) {
        if (port.disk) {
            port.disk->raidRecord = true;
        }
    }
    controller.ports[2].currentSpeed = 2;
    controller.driverVersion = version15();
    controller.optionRomVersion = version15();
    return controller;
}

SataWorkstation BuildSataWorkstation(SimMachine& machine) {
    return BuildSataWorkstation(machine, SataWorkstationController());
}

SataWorkstation BuildSataWorkstation(SimMachine& machine, SimController controller) {
    MachineBuilder builder(machine);
    SataWorkstation built;
    built.controller = builder.AddSataRaidController(std::move(controller));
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
    // Only the driver gets the caller's build number. The option ROM keeps 1020, so the two
    // versions can be told apart in a reply.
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

// One NVMe drive of a dictionary controller: its port, phy and end device.
void addDrive(ControllerDictionaryFacts& facts, std::uint32_t index, const std::string& serial,
              const char* model, std::uint64_t sectors) {
    facts.ports.push_back({index, 0, 1u << (index % 32)});
    facts.phys.push_back({index, index, 4});
    DictionaryEndDevice drive;
    drive.portId = index;
    drive.targetId = index;
    drive.serialNumber = serial;
    drive.modelNumber = model;
    drive.lbaCount = sectors;
    facts.endDevices.push_back(drive);
}

// An NVMe RAID controller whose driver takes arrays of up to 32 drives.
SimController wideNvmeController(const char* objectName) {
    SimController controller = dictionaryController(objectName, 0x5B12, 2050);
    controller.driverVersion.disksPerArray = 32;
    controller.driverVersion.totalDisks = 32;
    controller.optionRomVersion = controller.driverVersion;
    return controller;
}

} // namespace

MixedServer BuildMixedServer(SimMachine& machine, const MixedServerOptions& options) {
    MachineBuilder builder(machine);
    MixedServer built;

    ControllerDictionaryFacts spanning;
    spanning.controllerType = 3;
    spanning.prebootDriverType = 2;
    addDrive(spanning, 0, "QN2000S0101", "Quarn NVMe QN2000", 3907029168);
    addDrive(spanning, 1, "QN2000S0102", "Quarn NVMe QN2000", 3907029168);
    SimController spanningModel = dictionaryController("\\Device\\RaidPort2", 0x5C24, 2051);
    // A spanning driver names its RAID levels in feature word 1: Raid0, Raid1 and Raid5.
    spanningModel.driverVersion.features1 |= 0x13;
    built.spanning = builder.AddDictionaryController(
        spanningModel, spanning, nodeOf("rvVYREP", "Quarn(R) Spanning Virtual RAID Controller"));
    // The second spanning drive is linked at PCIe generation 4, two lanes wide.
    built.spanning.device->Handler<NvmeRaidDriver>()->SetLink(1, {4, 2});

    SimController sata = SataWorkstationController();
    sata.objectName = "\\Device\\RaidPort0";
    sata.optionRomVersion = serverOptionRom();
    // The disk bay of port 4 is external and hot-pluggable (PxCMD ESP and HPCP).
    sata.ports[4].capabilities |= 1u << 21 | 1u << 18;
    // Nine ports; the free disks on ports 5 to 8 follow the others in RAID order.
    std::size_t portCount = options.freeDisks ? SERVER_SATA_PORTS : 6;
    sata.hostCapabilities = (sata.hostCapabilities & ~0x1Fu) | static_cast<std::uint32_t>(portCount - 1);
    sata.SetPortsImplemented((1u << portCount) - 1);
    for (std::size_t port = 5; port < portCount; ++port) {
        sata.ports[port].capabilities = 0x00000001;
        sata.ports[port].disk = disk(SERVER_FREE_SATA_DISKS[port - 5], "Quarn HDD QH1000 1TB", 1953525168);
    }
    sata.SetPciIdentity(QUARN_VENDOR, 0x5A2C, QUARN_VENDOR, 0x0002, 0x03, 0x010400);
    // The free disks have their records too.
    for (SataPort& port : sata.ports) {
        if (port.disk) {
            port.disk->raidRecord = true;
        }
    }
    built.sata = builder.AddSataRaidController(sata);
    RaidConfigStore& sataRaid = *built.sata.raidConfig;
    RaidArraySpec mirrorArray;
    mirrorArray.members = {MachineBuilder::RaidOrdinalOfPort(built.sata, 0),
                           MachineBuilder::RaidOrdinalOfPort(built.sata, 1)};
    mirrorArray.writeCache = true;
    RaidVolumeSpec mirror;
    mirror.name = SERVER_MIRROR_VOLUME;
    mirror.array = sataRaid.AddArray(mirrorArray);
    mirror.raidLevel = 1;
    mirror.numDomains = 2;
    mirror.sizeMB = 400000;
    mirror.stripKB = 64;
    mirror.systemVolume = true;
    sataRaid.AddVolume(mirror);
    sataRaid.DiskWords(MachineBuilder::RaidOrdinalOfPort(built.sata, 2))[RaidGroups::Disk::USAGE] =
        RaidDiskUsage::SPARE;

    ControllerDictionaryFacts nvme;
    nvme.controllerType = 2;
    nvme.hardwareXor = 1;
    addDrive(nvme, 0, "QN1000M0201", "Quarn NVMe QN1000", 1953525168);
    addDrive(nvme, 1, "QN1000M0202", "Quarn NVMe QN1000", 1953525168);
    if (options.freeDisks) {
        addDrive(nvme, 2, SERVER_FREE_NVME_DISKS[0], "Quarn NVMe QN1000", 1953525168);
        addDrive(nvme, 3, SERVER_FREE_NVME_DISKS[1], "Quarn NVMe QN1000", 1953525168);
    }
    built.nvme = builder.AddDictionaryController(dictionaryController("\\Device\\RaidPort1", 0x5B12, 2050),
                                                 nvme, nodeOf("rvVYRE", "Quarn(R) NVMe RAID Controller"));
    RaidArraySpec stripeArray;
    stripeArray.members = {0, 1};
    RaidVolumeSpec stripe;
    stripe.name = options.duplicateVolumeName ? SERVER_MIRROR_VOLUME : SERVER_STRIPE_VOLUME;
    stripe.array = built.nvme.raidConfig->AddArray(stripeArray);
    stripe.raidLevel = 0;
    stripe.sizeMB = 1800000;
    stripe.stripKB = 128;
    built.nvme.raidConfig->AddVolume(stripe);
    for (unsigned number = 0; number < 4; ++number) {
        builder.AddPhysicalDrive(number);
    }
    StandForVolume(machine, 0, built.sata.raidConfig, mirror.array);
    StandForVolume(machine, 1, built.nvme.raidConfig, stripe.array);
    return built;
}

std::shared_ptr<PhysicalDrive> PhysicalDriveOf(SimMachine& machine, unsigned number) {
    PhysicalDrive probe;
    probe.number = number;
    auto device = machine.DeviceAt<ControllerDevice>(probe.Path());
    auto driver = device != nullptr ? device->Handler<PhysicalDriveDriver>() : nullptr;
    return driver != nullptr ? driver->Shared() : nullptr;
}

void StandForVolume(SimMachine& machine, unsigned number, const std::shared_ptr<RaidConfigStore>& store,
                    unsigned array) {
    std::shared_ptr<PhysicalDrive> drive = PhysicalDriveOf(machine, number);
    if (drive == nullptr) {
        throw std::invalid_argument("no physical drive " + std::to_string(number));
    }
    unsigned volume = 0;
    while (volume < store->VolumeCount() && store->ArrayOfVolume(volume) != array) {
        ++volume;
    }
    if (volume == store->VolumeCount()) {
        throw std::invalid_argument("no volume on array " + std::to_string(array));
    }
    // The volume's serial number is the name its device configuration shows.
    drive->serial = store->VolumeName(volume);
    drive->cache.writeCache = store->ArrayWords(array)[RaidGroups::Array::WRITE_CACHE] != 0;
    std::weak_ptr<RaidConfigStore> owner = store;
    drive->writeCacheChanged = [owner, array](bool on) {
        if (auto raid = owner.lock(); raid != nullptr && array < raid->ArrayCount()) {
            raid->ArrayWords(array)[RaidGroups::Array::WRITE_CACHE] = on ? 1 : 0;
        }
    };
}

std::vector<BuiltController> BuildCrowdedMachine(SimMachine& machine) {
    MachineBuilder builder(machine);
    static const std::uint16_t sataIds[] = {0x5A20, 0x5A22, 0x5A26, 0x5A28, 0x5A2A, 0x5A2C, 0x5A2E};
    std::vector<BuiltController> built;
    for (unsigned index = 0; index < CROWDED_CONTROLLERS; ++index) {
        SimController controller;
        controller.objectName = "\\Device\\RaidPort" + std::to_string(index);
        controller.SetPciIdentity(QUARN_VENDOR, sataIds[index % 7], QUARN_VENDOR,
                                  static_cast<std::uint16_t>(index), 0x01, 0x010400);
        controller.driverVersion = version15();
        built.push_back(builder.AddSataRaidController(controller));
    }
    return built;
}

LargeMachine BuildLargeMachine(SimMachine& machine, unsigned sataControllers, unsigned nvmeDisks) {
    MachineBuilder builder(machine);
    LargeMachine built;
    // Four arrays of four disks per controller, each with one volume.
    // Driver level codes with their domain or mirror counts: RAID 0, 10, 5 and 10.
    static const std::uint32_t levels[] = {0, 1, 5, 1};
    static const std::uint32_t domains[] = {1, 2, 1, 2};
    for (unsigned index = 0; index < sataControllers; ++index) {
        SimController controller;
        controller.objectName = "\\Device\\RaidPort" + std::to_string(index);
        controller.SetPciIdentity(QUARN_VENDOR, 0x5A22, QUARN_VENDOR, static_cast<std::uint16_t>(index), 0x03,
                                  0x010400);
        controller.hostCapabilities = 0xC734FF0F;
        controller.SetPortsImplemented(0xFFFF);
        for (std::size_t port = 0; port < controller.ports.size(); ++port) {
            char serial[24];
            std::snprintf(serial, sizeof serial, "QL%02u%02uX%08u", index, static_cast<unsigned>(port),
                          index * 100 + static_cast<unsigned>(port));
            controller.ports[port].capabilities = 1;
            controller.ports[port].disk = disk(serial, "Quarn HDD QH1000 1TB", 1953525168);
            controller.ports[port].disk->raidRecord = true;
        }
        controller.driverVersion = version15();
        controller.optionRomVersion = version15();
        BuiltController sata = builder.AddSataRaidController(controller);
        for (unsigned array = 0; array < 4; ++array) {
            RaidArraySpec members;
            for (unsigned member = 0; member < 4; ++member) {
                members.members.push_back(MachineBuilder::RaidOrdinalOfPort(sata, array * 4 + member));
            }
            RaidVolumeSpec volume;
            volume.name = "Vol_" + std::to_string(index) + "_" + std::to_string(array);
            volume.array = sata.raidConfig->AddArray(members);
            volume.raidLevel = levels[array];
            volume.numDomains = domains[array];
            volume.sizeMB = 100000;
            sata.raidConfig->AddVolume(volume);
        }
        built.sata.push_back(sata);
    }
    ControllerDictionaryFacts nvme;
    nvme.controllerType = 2;
    for (std::uint32_t index = 0; index < nvmeDisks; ++index) {
        addDrive(nvme, index, "QLN" + std::to_string(10000 + index), "Quarn NVMe QN2000", 3907029168);
    }
    built.nvme = builder.AddDictionaryController(
        wideNvmeController(("\\Device\\RaidPort" + std::to_string(sataControllers)).c_str()), nvme,
        nodeOf("rvVYRE", "Quarn(R) NVMe RAID Controller"));
    for (unsigned array = 0; array < nvmeDisks / 8; ++array) {
        RaidArraySpec members;
        for (unsigned member = 0; member < 8; ++member) {
            members.members.push_back(array * 8 + member);
        }
        RaidVolumeSpec volume;
        volume.name = "NVol_" + std::to_string(array);
        volume.array = built.nvme.raidConfig->AddArray(members);
        volume.raidLevel = array % 2 == 0 ? 0 : 5;
        volume.sizeMB = 500000;
        built.nvme.raidConfig->AddVolume(volume);
    }
    return built;
}

ModificationServer BuildModificationServer(SimMachine& machine, unsigned nvmeMembers, unsigned nvmeFree) {
    MachineBuilder builder(machine);
    ModificationServer built;
    SimController sata = SataWorkstationController();
    for (std::size_t port = 0; port < sata.ports.size(); ++port) {
        char serial[24];
        std::snprintf(serial, sizeof serial, "QS2400C%04u", static_cast<unsigned>(port + 1));
        sata.ports[port].disk = disk(serial, "Quarn SSD QX400 480GB", 937703088);
        sata.ports[port].disk->raidRecord = true;
    }
    built.sata = builder.AddSataRaidController(sata);
    RaidArraySpec parityArray;
    for (std::size_t port = 0; port < 3; ++port) {
        parityArray.members.push_back(MachineBuilder::RaidOrdinalOfPort(built.sata, port));
    }
    RaidVolumeSpec parity;
    parity.name = MODIFY_SATA_VOLUME;
    parity.array = built.sata.raidConfig->AddArray(parityArray);
    parity.raidLevel = 5;
    parity.sizeMB = 800000;
    parity.stripKB = 64;
    parity.systemVolume = true;
    built.sata.raidConfig->AddVolume(parity);

    ControllerDictionaryFacts nvme;
    nvme.controllerType = 2;
    for (std::uint32_t index = 0; index < nvmeMembers + nvmeFree; ++index) {
        addDrive(nvme, index, "QN1000P" + std::to_string(1000 + index), "Quarn NVMe QN1000", 1953525168);
    }
    built.nvme = builder.AddDictionaryController(wideNvmeController("\\Device\\RaidPort1"), nvme,
                                                 nodeOf("rvVYRE", "Quarn(R) NVMe RAID Controller"));
    RaidArraySpec nvmeArray;
    for (unsigned member = 0; member < nvmeMembers; ++member) {
        nvmeArray.members.push_back(member);
    }
    RaidVolumeSpec nvmeParity;
    nvmeParity.name = MODIFY_NVME_VOLUME;
    nvmeParity.array = built.nvme.raidConfig->AddArray(nvmeArray);
    nvmeParity.raidLevel = 5;
    nvmeParity.sizeMB = 900000 * (nvmeMembers - 1);
    nvmeParity.stripKB = 64;
    built.nvme.raidConfig->AddVolume(nvmeParity);
    for (unsigned number = 0; number < 6; ++number) {
        builder.AddPhysicalDrive(number);
    }
    return built;
}

bool BuildByName(const std::string& name, SimMachine& machine) {
    if (name == "workstation") {
        BuildSataWorkstation(machine);
    } else if (name == "server") {
        BuildMixedServer(machine);
    } else if (name == "server-duplicate-names") {
        BuildMixedServer(machine, MixedServerOptions{.duplicateVolumeName = true});
    } else if (name == "crowded") {
        BuildCrowdedMachine(machine);
    } else if (name == "large") {
        BuildLargeMachine(machine);
    } else if (name != "empty") {
        return false;
    }
    return true;
}

std::vector<std::string> Names() {
    return {"workstation", "server", "server-duplicate-names", "empty", "crowded", "large"};
}

} // namespace Sim::Presets
