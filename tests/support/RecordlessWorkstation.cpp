#include "RecordlessWorkstation.h"

namespace TestSupport {

Sim::Presets::SataWorkstation BuildRecordlessWorkstation(Sim::SimMachine& machine) {
    Sim::SimController controller = Sim::Presets::SataWorkstationController();
    for (Sim::SataPort& port : controller.ports) {
        if (port.disk) {
            port.disk->raidRecord = false;
        }
    }
    return Sim::Presets::BuildSataWorkstation(machine, std::move(controller));
}

} // namespace TestSupport
