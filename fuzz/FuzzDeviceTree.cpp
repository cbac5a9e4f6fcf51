#include "FuzzDeviceTree.h"

#include "FuzzDevice.h"

#include "platform/DeviceProperties.h"
#include "platform/TextConversion.h"

#include <algorithm>
#include <cstring>

namespace Fuzz {

std::string DevicePathOf(const Sim::DeviceNode& node) {
    return "\\\\?\\Global\\GlobalRoot" + Platform::WideToNarrow(node.physicalObjectName.c_str());
}

std::vector<std::string> ReadDeviceTree(FuzzInput& input, Sim::SimMachine& machine) {
    std::vector<std::string> paths;
    // Takes any byte: 8 gives eight nodes, 9 gives none.
    unsigned count = input.Byte() % (MaxNodes + 1);
    for (unsigned index = 0; index < count; ++index) {
        std::uint8_t flags = input.Byte();
        Sim::DeviceNode node;
        node.present = (flags & NodeFlag::Present) != 0;
        if ((flags & NodeFlag::ScsiAdapter) != 0) {
            node.setupClass = Platform::ScsiAdapterSetupClass;
        }
        node.hardwareIds.push_back(Platform::NarrowToWide(input.Text()));
        node.physicalObjectName = Platform::NarrowToWide(input.Text());
        node.manufacturer = Platform::NarrowToWide(input.Text());
        node.service = Platform::NarrowToWide(input.Text());
        node.description = Platform::NarrowToWide(input.Text());
        std::string path = DevicePathOf(node);
        // Nodes with the same object name share one path and one device. Listing the path once
        // matters to RunInput, which adds up the open handles per path and would count a repeated
        // one twice.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(path);
            machine.AddDevice(path, std::make_shared<FuzzDevice>(input));
        }
        if ((flags & NodeFlag::OpenFails) != 0) {
            machine.FailOpen(path, ERROR_ACCESS_DENIED);
        }
        // The move comes last because the path is built from the node's object name.
        machine.AddDeviceNode(std::move(node));
    }
    return paths;
}

void WriteDeviceTree(Sim::SimMachine& machine, FuzzInputWriter& writer) {
    std::size_t count = std::min<std::size_t>(machine.NodeCount(), MaxNodes);
    writer.Byte(static_cast<std::uint8_t>(count));
    for (std::size_t index = 0; index < count; ++index) {
        const Sim::DeviceNode& node = machine.Node(index);
        bool scsiAdapter = std::memcmp(&node.setupClass, &Platform::ScsiAdapterSetupClass, sizeof(GUID)) == 0;
        writer.Byte(static_cast<std::uint8_t>((node.present ? NodeFlag::Present : 0) |
                                              (scsiAdapter ? NodeFlag::ScsiAdapter : 0)));
        writer.Text(node.hardwareIds.empty() ? std::string()
                                             : Platform::WideToNarrow(node.hardwareIds[0].c_str()));
        writer.Text(Platform::WideToNarrow(node.physicalObjectName.c_str()));
        writer.Text(Platform::WideToNarrow(node.manufacturer.c_str()));
        writer.Text(Platform::WideToNarrow(node.service.c_str()));
        writer.Text(Platform::WideToNarrow(node.description.c_str()));
    }
}

} // namespace Fuzz
