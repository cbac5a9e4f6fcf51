/*
 * Assembles controllers and physical drives out of shared parts and registers them with the
 * machine. Both kinds of controller start in addController, which creates the device, the RAID
 * configuration and the node and appends to the builder's list. The public method then adds its
 * own drivers, and addManagement comes last, relying on the new controller being the last in that
 * list. The list and the caller hold separate BuiltController values that point to the same
 * objects.
 */
#include "MachineBuilder.h"

#include "DictionaryDriver.h"
#include "ManagementWiring.h"
#include "MiniportDriver.h"
#include "NvmeRaidDriver.h"
#include "RaidConfigDriver.h"

#include "platform/DeviceProperties.h"
#include "platform/DiskInterfaces.h"

#include <cstdio>
#include <stdexcept>

namespace Sim {

MachineBuilder::MachineBuilder(SimMachine& machine) : machine_(machine) {}

// Reads the standard PCI configuration offsets: vendor 0, device 2, revision 8, class code 9 to
// 11, subsystem vendor 44 and subsystem 46. The class bytes are printed from the highest offset
// down, so 00 04 01 at 9 to 11 becomes CC_010400, and CC_0104 in the short form.
std::vector<std::string> MachineBuilder::HardwareIdsOf(const SimController& model) {
    char base[64];
    std::snprintf(base, sizeof base, "PCI\\VEN_%04X&DEV_%04X", model.PciWord(0), model.PciWord(2));
    char subsystem[32];
    std::snprintf(subsystem, sizeof subsystem, "&SUBSYS_%04X%04X", model.PciWord(46), model.PciWord(44));
    char revision[16];
    std::snprintf(revision, sizeof revision, "&REV_%02X", model.pciConfig[8]);
    char classCode[32];
    std::snprintf(classCode, sizeof classCode, "&CC_%02X%02X%02X", model.pciConfig[11], model.pciConfig[10],
                  model.pciConfig[9]);
    char shortClass[16];
    std::snprintf(shortClass, sizeof shortClass, "&CC_%02X%02X", model.pciConfig[11], model.pciConfig[10]);
    return {std::string(base) + subsystem + revision, std::string(base) + subsystem,
            std::string(base) + classCode, std::string(base) + shortClass};
}

// The device is registered before its drivers are added; they reach it later through the shared
// pointer.
BuiltController MachineBuilder::addController(SimController model, const ControllerNodeSpec& nodeSpec) {
    BuiltController built;
    built.model = std::make_shared<SimController>(std::move(model));
    built.device = std::make_shared<ControllerDevice>();
    built.path = built.model->DevicePath();
    machine_.AddDevice(built.path, built.device);
    built.raidConfig = AddRaidConfiguration(*built.device, built.model)->SharedStore();

    DeviceNode node;
    node.setupClass = Platform::ScsiAdapterSetupClass;
    node.present = nodeSpec.present;
    for (const std::string& id : HardwareIdsOf(*built.model)) {
        node.hardwareIds.push_back(Platform::NarrowToWide(id));
    }
    for (const std::string& id : nodeSpec.extraHardwareIds) {
        node.hardwareIds.push_back(Platform::NarrowToWide(id));
    }
    node.physicalObjectName = Platform::NarrowToWide(built.model->objectName);
    node.manufacturer = Platform::NarrowToWide(nodeSpec.manufacturer);
    node.service = Platform::NarrowToWide(nodeSpec.service);
    node.description = Platform::NarrowToWide(nodeSpec.description);
    built.node = machine_.AddDeviceNode(std::move(node));
    // The stored copy has no management driver yet; addManagement fills that member in both
    // copies.
    controllers_.push_back(built);
    return built;
}

// The dictionaries and the RAID records are taken from the model during this call, so its disks
// must be attached beforehand.
BuiltController MachineBuilder::AddSataRaidController(SimController model,
                                                      const ControllerNodeSpec& nodeSpec) {
    BuiltController built = addController(std::move(model), nodeSpec);
    built.device->AddHandler(std::make_shared<MiniportDriver>(built.model));
    ControllerDictionaryFacts facts;
    AddSataTopology(facts, *built.model);
    built.device->AddHandler(
        std::make_shared<DictionaryDriver>(BuildControllerDictionaries(*built.model, facts)));
    // A port without a disk or a RAID record adds nothing, so RAID ordinals need not match port
    // numbers. With disks on ports 0 and 2, the second record belongs to port 2; RaidOrdinalOfPort
    // translates.
    for (std::size_t port = 0; port < built.model->ports.size(); ++port) {
        const SataDisk* disk = built.model->DiskOnPort(port);
        if (disk != nullptr && disk->raidRecord) {
            built.raidConfig->AddPortDisk(port);
        }
    }
    addManagement(built, 0, nodeSpec, {});
    return built;
}

// The path, firmware version and protocols are not carried over, and every disk made here counts
// as solid state.
RaidDiskSpec MachineBuilder::RaidDiskOf(const DictionaryEndDevice& device) {
    RaidDiskSpec wanted;
    wanted.serialNumber = device.serialNumber;
    wanted.modelNumber = device.modelNumber;
    wanted.totalBlocks = device.lbaCount;
    wanted.blockSize = device.logicalSectorSize;
    wanted.physBlockSize = device.physicalSectorSize;
    wanted.port = device.portId;
    wanted.target = device.targetId;
    wanted.solidState = true;
    return wanted;
}

unsigned MachineBuilder::RaidOrdinalOfPort(const BuiltController& built, std::size_t port) {
    for (unsigned disk = 0; disk < built.raidConfig->DiskCount(); ++disk) {
        if (built.raidConfig->PortOfDisk(disk) == port) {
            return disk;
        }
    }
    throw std::invalid_argument("no RAID disk record for port " + std::to_string(port));
}

// Takes ports, phys and end devices as the facts give them and does not derive any from the model.
BuiltController MachineBuilder::AddDictionaryController(SimController model,
                                                        const ControllerDictionaryFacts& facts,
                                                        const ControllerNodeSpec& nodeSpec) {
    BuiltController built = addController(std::move(model), nodeSpec);
    built.device->AddHandler(
        std::make_shared<DictionaryDriver>(BuildControllerDictionaries(*built.model, facts)));
    built.device->AddHandler(std::make_shared<NvmeRaidDriver>(built.model, built.raidConfig));
    for (const DictionaryEndDevice& device : facts.endDevices) {
        built.raidConfig->AddDisk(RaidDiskOf(device));
    }
    // Management uses its own type numbers: controller type 3 becomes 2 and any other becomes 1,
    // while SATA controllers pass 0.
    addManagement(built, facts.controllerType == 3 ? 2 : 1, nodeSpec, facts.endDevices);
    return built;
}

void MachineBuilder::addManagement(BuiltController& built, std::uint8_t type,
                                   const ControllerNodeSpec& nodeSpec,
                                   std::vector<DictionaryEndDevice> endDevices) {
    // Counts all controllers of the builder, so the third one added gets number 2. This needs the
    // entry that addController has just appended.
    auto number = static_cast<std::uint16_t>(controllers_.size() - 1);
    ManagementController controller = MakeManagementController(
        number, type, nodeSpec.description, built.model, built.raidConfig, std::move(endDevices));
    ManagementDeviceModel device;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (nodeSpec.service.rfind("rvVYRE", 0) == 0) {
        // The reference is to the map's own entry, created as null on first use, so the assignment
        // below stores the new driver for later controllers of the same service.
        std::shared_ptr<ManagementDriverModel>& driver = multiControllerDrivers_[nodeSpec.service];
        if (driver == nullptr) {
            driver = std::make_shared<ManagementDriverModel>();
            driver->multiController = true;
        }
        driver->controllers.push_back(std::move(controller));
        // This index counts within the shared driver and can differ from the controller number:
        // after one unrelated controller, the first of a shared service has number 1 but index 0.
        device = {driver, driver->controllers.size() - 1};
    } else {
        device = SingleControllerDevice(std::move(controller));
    }
    built.management = std::make_shared<ManagementDriver>(device);
    built.device->AddHandler(built.management);
    controllers_.back().management = built.management;
}

// One device answers at both the drive's path and its interface path, so requests to either reach
// the same drive object. The number is set before the paths are asked for, because the drive's
// path contains it. The returned pointer is the object that the driver and WMI were given, so the
// caller can go on filling it in.
std::shared_ptr<PhysicalDrive> MachineBuilder::AddPhysicalDrive(unsigned number) {
    auto drive = std::make_shared<PhysicalDrive>();
    drive->number = number;
    auto device = std::make_shared<ControllerDevice>();
    device->AddHandler(std::make_shared<PhysicalDriveDriver>(drive));
    machine_.AddDevice(drive->Path(), device);
    machine_.AddDevice(drive->InterfacePath(), device);
    DeviceInterface diskInterface;
    diskInterface.interfaceClass = Platform::DiskInterfaceClass;
    diskInterface.path = drive->InterfacePath();
    machine_.AddDeviceInterface(std::move(diskInterface));
    machine_.Wmi().AddPhysicalDrive(drive);
    return drive;
}

} // namespace Sim
