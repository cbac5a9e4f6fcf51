// Records the seed corpora of the fuzz targets: each scenario run against the
// simulated machine's presets, every reply written down in the input layout
// (FuzzInput.h), so that fuzzing starts from replies a driver really gives.
// Usage: axodata-fuzz-seeds <directory>; writes <directory>/<target>/<seed>.
#include "FuzzDevice.h"
#include "FuzzDeviceTree.h"
#include "FuzzRun.h"

#include "platform/Clock.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/ProcessState.h"
#include "sim/Presets.h"
#include "sim/VirtualClock.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <span>

namespace {

struct Preset {
    const char* name;
    // Builds the preset and returns the paths of its controller devices.
    std::function<std::vector<std::string>(Sim::SimMachine&)> build;
};

const Preset presets[] = {
    {"workstation",
     [](Sim::SimMachine& machine) {
         return std::vector<std::string>{Sim::Presets::BuildSataWorkstation(machine).controller.path};
     }},
    {"server",
     [](Sim::SimMachine& machine) {
         Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
         return std::vector<std::string>{server.spanning.path, server.sata.path, server.nvme.path};
     }},
    {"empty", [](Sim::SimMachine&) { return std::vector<std::string>{}; }},
};
// The one machine of the action scenarios; the paths are those of all its devices.
const Preset actionServer = {"server", &Fuzz::BuildActionServer};

// Puts a recording device in front of the device at the path (recording only
// the listed kinds of request, when there is a list).
void record(Sim::SimMachine& machine, const std::string& path, Fuzz::FuzzInputWriter& writer,
            const std::vector<std::string>& kinds = {}) {
    if (auto device = machine.DeviceAt<Sim::SimDevice>(path)) {
        machine.AddDevice(path, std::make_shared<Fuzz::RecordingDevice>(device, writer, kinds));
    }
}

bool save(const std::filesystem::path& file, const Fuzz::FuzzInputWriter& writer) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(writer.Data().data()),
              static_cast<std::streamsize>(writer.Data().size()));
    return static_cast<bool>(out);
}

// One recorded run from a clean process state on the preset.
bool recordSeed(const Fuzz::Scenario& scenario, const Preset& preset, std::size_t controller,
                std::uint8_t options, const std::filesystem::path& file) {
    Platform::ResetProcessState();
    Sim::VirtualClock clock;
    Platform::InstallClock(&clock);
    bool saved = false;
    {
        Sim::SimMachine machine;
        Sim::ScopedMachine installed(machine);
        Fuzz::FuzzInputWriter writer;
        writer.Byte(options);
        Fuzz::Session session;
        session.options = options;
        if (scenario.machine == Fuzz::ScenarioMachine::ActionServer) {
            for (const std::string& path : preset.build(machine)) {
                record(machine, path, writer, Fuzz::ActionReplyKinds());
            }
        } else if (scenario.machine == Fuzz::ScenarioMachine::DeviceTree) {
            preset.build(machine);
            Fuzz::WriteDeviceTree(machine, writer);
            for (std::size_t node = 0; node < machine.NodeCount() && node < Fuzz::MaxNodes; ++node) {
                record(machine, Fuzz::DevicePathOf(machine.Node(node)), writer);
            }
        } else {
            std::vector<std::string> controllers = preset.build(machine);
            session.path = controllers.at(controller);
            record(machine, session.path, writer);
            session.device = createFileAPtr(session.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OVERLAPPED, nullptr);
        }
        scenario.run(session);
        if (session.device != INVALID_HANDLE_VALUE) {
            closeHandlePtr(session.device);
        }
        Platform::ResetProcessState();
        saved = save(file, writer);
    }
    Platform::InstallClock(nullptr);
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: axodata-fuzz-seeds <directory>\n";
        return 2;
    }
    std::filesystem::path root(argv[1]);
    unsigned written = 0;
    for (const Fuzz::Scenario& scenario : Fuzz::Scenarios()) {
        std::filesystem::path folder = root / scenario.name;
        std::filesystem::create_directories(folder);
        // The action scenarios read no option and run on their own machine only.
        bool actions = scenario.machine == Fuzz::ScenarioMachine::ActionServer;
        std::span<const Preset> scenarioPresets = actions ? std::span(&actionServer, 1) : std::span(presets);
        std::vector<std::uint8_t> optionSets = {0};
        if (!actions) {
            optionSets.push_back(Fuzz::OptionLegacyForm);
        }
        for (const Preset& preset : scenarioPresets) {
            Sim::SimMachine probe;
            std::size_t controllers =
                scenario.machine == Fuzz::ScenarioMachine::OneDevice ? preset.build(probe).size() : 1;
            for (std::size_t controller = 0; controller < controllers; ++controller) {
                for (std::uint8_t options : optionSets) {
                    std::string name = std::string(preset.name) + "-" + std::to_string(controller) + "-" +
                                       std::to_string(options);
                    if (!recordSeed(scenario, preset, controller, options, folder / name)) {
                        std::cerr << "could not write " << (folder / name) << "\n";
                        return 1;
                    }
                    ++written;
                }
            }
        }
    }
    std::cout << "recorded " << written << " seeds in " << root << "\n";
    return 0;
}
