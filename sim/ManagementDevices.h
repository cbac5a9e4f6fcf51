// Puts management devices of the RAID driver family into a simulated machine:
// a device-tree node of the SCSI adapter class and a controller device at the
// node's device path whose management interface answers from a model.
#pragma once

#include "ControllerDevice.h"
#include "ManagementDriver.h"
#include "SimMachine.h"

#include <memory>
#include <string>

namespace Sim {

inline const std::string QuarnManufacturer = "Quarn Corporation";
inline const std::string VirtualControllerDescription = "Quarn(R) VYRE Virtual Controller";

// A SCSI adapter node of the driver family: manufacturer "Quarn Corporation",
// the service, the object name (such as \Device\RaidPort0) and a description.
DeviceNode ManagementNode(const std::string& service, const std::string& objectName,
                          const std::string& description = "Quarn(R) RAID Controller");

// "\\?\Global\GlobalRoot" followed by the object name.
std::string GlobalRootPath(const Platform::WideString& objectName);

// Adds the node and, at its device path, a controller device served by a
// management driver for the model. Returns the controller device, to which
// further driver interfaces can be added.
std::shared_ptr<ControllerDevice> AddManagementDevice(SimMachine& machine, DeviceNode node,
                                                      ManagementDeviceModel model);

} // namespace Sim
