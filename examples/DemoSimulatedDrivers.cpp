#include "DemoSimulatedDrivers.h"

#include "DemoNames.h"

#include "platform/TextConversion.h"
#include "sim/ControllerDevice.h"
#include "sim/RaidConfigDriver.h"
#include "sim/RaidConfigStore.h"
#include "sim/SimMachine.h"

bool FailSimulatedMemberDisk(Sim::SimMachine& machine, const std::string& serial) {
    const std::string wanted = DemoNames::Trimmed(serial);
    // Each controller is a node of the device tree, opened by its physical object's name.
    for (std::size_t node = 0; node < machine.NodeCount(); ++node) {
        const std::string path =
            "\\\\?\\Global\\GlobalRoot" + Platform::WideToNarrow(machine.Node(node).physicalObjectName);
        auto device = machine.DeviceAt<Sim::ControllerDevice>(path);
        auto driver = device == nullptr ? nullptr : device->Handler<Sim::RaidConfigDriver>();
        if (driver == nullptr) {
            continue;
        }
        Sim::RaidConfigStore& store = driver->Store();
        for (unsigned ordinal = 0; ordinal < store.DiskCount(); ++ordinal) {
            if (DemoNames::Trimmed(store.DiskSerialNumber(ordinal)) == wanted) {
                store.FailMemberDisk(ordinal);
                return true;
            }
        }
    }
    return false;
}
