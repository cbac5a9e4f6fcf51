#include "ManagementDevices.h"

#include "platform/DeviceProperties.h"

namespace Sim {

DeviceNode ManagementNode(const std::string& service, const std::string& objectName,
                          const std::string& description) {
    DeviceNode node;
    node.setupClass = Platform::ScsiAdapterSetupClass;
    node.manufacturer = Platform::NarrowToWide(QuarnManufacturer);
    node.service = Platform::NarrowToWide(service);
    node.description = Platform::NarrowToWide(description);
    node.physicalObjectName = Platform::NarrowToWide(objectName);
    return node;
}

std::string GlobalRootPath(const Platform::WideString& objectName) {
    return "\\\\?\\Global\\GlobalRoot" + Platform::WideToNarrow(objectName);
}

std::shared_ptr<ControllerDevice> AddManagementDevice(SimMachine& machine, DeviceNode node,
                                                      ManagementDeviceModel model) {
    auto device = std::make_shared<ControllerDevice>();
    device->AddHandler(std::make_shared<ManagementDriver>(std::move(model)));
    // The path must be built before the next statement moves the node away, since it is read from
    // node.physicalObjectName.
    machine.AddDevice(GlobalRootPath(node.physicalObjectName), device);
    machine.AddDeviceNode(std::move(node));
    return device;
}

} // namespace Sim
