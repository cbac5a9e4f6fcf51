// Builds simulated machines: controllers with their devices, drivers and
// device-tree nodes, and physical drives.
#pragma once

#include "ControllerDevice.h"
#include "DictionaryModel.h"
#include "ManagementDriver.h"
#include "PhysicalDriveDriver.h"
#include "RaidConfigStore.h"
#include "SimController.h"
#include "SimMachine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sim {

// The device-tree node of a controller, beside what its PCI identity gives.
struct ControllerNodeSpec {
    std::string manufacturer = "Quarn Corporation";
    std::string service = "rvStorE";
    std::string description = "Quarn(R) SATA RAID Controller";
    bool present = true;
    // Placed after the identifiers made from the PCI identity.
    std::vector<std::string> extraHardwareIds;
};

struct BuiltController {
    std::shared_ptr<SimController> model;
    // The controller's device; later driver interfaces are added to it.
    std::shared_ptr<ControllerDevice> device;
    std::size_t node = 0;
    std::string path;
    // The RAID configuration the controller's driver serves (empty until filled).
    std::shared_ptr<RaidConfigStore> raidConfig;
    // The management interface ("VYREMgmt"); its controller number is the
    // controller's position in the builder, its drives are the model's disks.
    std::shared_ptr<ManagementDriver> management;
};

class MachineBuilder {
public:
    explicit MachineBuilder(SimMachine& machine);

    // A SATA RAID controller: the device at the model's path with the miniport
    // driver and the dictionaries (controller type 1, the SATA ports and disks),
    // and its node in the SCSI adapter setup class. Its RAID configuration holds
    // a record for each port disk that has one (SataDisk::raidRecord), in port
    // order; arrays, volumes and disks on no port are added to it after.
    BuiltController AddSataRaidController(SimController model, const ControllerNodeSpec& node = {});
    // A controller known by its dictionaries only (an NVMe RAID or a spanning
    // virtual-RAID controller, facts.controllerType 2 or 3): the device with the
    // dictionary driver and the RAID driver's version and link requests
    // (NvmeRaidDriver), and its node. Its RAID configuration holds one record
    // per end device, in their order, with the same serial number and address.
    BuiltController AddDictionaryController(SimController model, const ControllerDictionaryFacts& facts,
                                            const ControllerNodeSpec& node);
    // A physical drive "\\.\PhysicalDrive<number>", listed by WMI as a disk drive.
    std::shared_ptr<PhysicalDrive> AddPhysicalDrive(unsigned number);

    // The RAID disk record of a dictionary end device.
    static RaidDiskSpec RaidDiskOf(const DictionaryEndDevice& device);
    // The RAID ordinal of the record of the port's disk; throws
    // std::invalid_argument when there is none.
    static unsigned RaidOrdinalOfPort(const BuiltController& built, std::size_t port);

    // PCI\VEN_v&DEV_d&SUBSYS_sv&REV_r and the shorter forms, most specific first.
    static std::vector<std::string> HardwareIdsOf(const SimController& model);

    SimMachine& Machine() { return machine_; }
    const std::vector<BuiltController>& Controllers() const { return controllers_; }

private:
    // The device at the model's path and its node; the caller adds the drivers.
    BuiltController addController(SimController model, const ControllerNodeSpec& nodeSpec);
    // The management interface; the devices of a multi-controller service
    // ("rvVYRE...") share one driver model.
    void addManagement(BuiltController& built, std::uint8_t type, const ControllerNodeSpec& nodeSpec,
                       std::vector<DictionaryEndDevice> endDevices);

    SimMachine& machine_;
    std::vector<BuiltController> controllers_;
    std::map<std::string, std::shared_ptr<ManagementDriverModel>> multiControllerDrivers_;
};

} // namespace Sim
