// The management side of a controller that the machine builder makes: its
// controller entry and its drives, read from the same controller model that
// its miniport and RAID configuration drivers answer from.
#pragma once

#include "DictionaryModel.h"
#include "ManagementDriver.h"
#include "RaidConfigStore.h"
#include "SimController.h"

#include <memory>
#include <string>
#include <vector>

namespace Sim {

// Identifiers of the controller with a number and of its drives.
ManagementGuid ManagementControllerGuid(std::uint16_t number);
ManagementGuid ManagementDriveGuid(std::uint16_t controllerNumber, std::uint32_t drive);

// The drives as the controller's other drivers show them: one per attached
// SATA disk (kind 1, its port, its identify serial and sector count), then one
// per RAID configuration disk whose serial number no SATA disk has, then the
// dictionary end devices (kind 2 for an NVMe controller, 3 for a spanning one).
std::vector<ManagementDrive> ManagementDrivesOf(std::uint16_t controllerNumber,
                                                const SimController& controller, RaidConfigStore* raidConfig,
                                                const std::vector<DictionaryEndDevice>& endDevices,
                                                std::uint8_t endDeviceKind);

// A management controller whose drives follow the models as they change.
ManagementController MakeManagementController(std::uint16_t number, std::uint8_t type,
                                              const std::string& name,
                                              std::shared_ptr<const SimController> controller,
                                              std::shared_ptr<RaidConfigStore> raidConfig,
                                              std::vector<DictionaryEndDevice> endDevices);

} // namespace Sim
