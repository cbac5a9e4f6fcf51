// A simulated machine for the controller classes' tests: controllers are built
// with the machine builder, the device table is made from them, and controllers
// of the model are populated on its entries.
#pragma once

#include "locator/DeviceLocator.h"
#include "model/AhciController.h"
#include "model/ModelRequests.h"
#include "model/NvmeController.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/RaidConfigDriver.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ModelTestSupport {

// The entry of the table with the kind, the n-th of that kind.
inline DeviceLocatorEntry* EntryOfKind(DWORD kind, int nth = 0) {
    DeviceLocator::Enumerate();
    for (int index = DeviceLocator::NextEntryOfType(kind, -1); index >= 0;
         index = DeviceLocator::NextEntryOfType(kind, index)) {
        if (nth-- == 0) {
            return DeviceLocator::GetEntry(index);
        }
    }
    return nullptr;
}

// A controller of the class populated on the entry, as a session does it.
template <typename Kind>
std::unique_ptr<Kind> Populate(DeviceLocatorEntry* entry, CConsolidatedError& result, DWORD index = 0) {
    auto controller = std::make_unique<Kind>();
    controller->SetIndex(index);
    result = controller->Populate(entry, index);
    return controller;
}

// A request by its kind and call number of that kind, counted from the start of the machine.
struct SentRequest {
    std::string kind;
    unsigned call;
};

// The requests that run sends, as a fault can name them.
template <typename Run> std::vector<SentRequest> RequestsSentBy(Sim::SimMachine& machine, Run run) {
    std::map<std::string, unsigned> calls;
    for (const Sim::LoggedRequest& request : machine.Log()) {
        ++calls[request.kind];
    }
    machine.ClearLog();
    run();
    std::vector<SentRequest> sent;
    for (const Sim::LoggedRequest& request : machine.Log()) {
        // Every request has a kind of its own, so a fault can name it.
        EXPECT_NE(request.kind, "unknown");
        sent.push_back({request.kind, ++calls[request.kind]});
    }
    return sent;
}

// A way a driver fails one request, made for the request as RequestsSentBy names it.
struct FaultKind {
    const char* name;
    std::function<Sim::Fault(const SentRequest&)> make;
};

// The ways of the fault sweeps: a Win32 error, a failed send with last error 0,
// a busy driver, a bad header, a failing return code, a short reply and an overrun.
inline const std::vector<FaultKind>& DriverFaultKinds() {
    static const std::vector<FaultKind> kinds = {
        {"win32",
         [](const SentRequest& s) { return Sim::Faults::Win32Error(s.kind, ERROR_NOT_READY, s.call); }},
        {"last error 0", [](const SentRequest& s) { return Sim::Faults::Win32Error(s.kind, 0, s.call); }},
        {"busy", [](const SentRequest& s) { return Sim::Faults::Busy(s.kind, s.call); }},
        {"header", [](const SentRequest& s) { return Sim::Faults::HeaderLength(s.kind, 12, s.call); }},
        {"return code", [](const SentRequest& s) { return Sim::Faults::ReturnCode(s.kind, 5, s.call); }},
        {"short", [](const SentRequest& s) { return Sim::Faults::BytesReturned(s.kind, 8, s.call); }},
        {"overrun", [](const SentRequest& s) { return Sim::Faults::Overrun(s.kind, 4, s.call); }},
    };
    return kinds;
}

} // namespace ModelTestSupport

class ModelTest : public testing::Test {
protected:
    ModelTest() : scoped_(machine_), builder_(machine_) {}

    // A SATA controller: the workstation's (disks on ports 0, 1, 2 and 4, the
    // one on port 4 locked), each disk with its RAID disk record.
    static Sim::SimController sataModel(const std::string& objectName = "\\Device\\RaidPort0") {
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        model.objectName = objectName;
        for (Sim::SataPort& port : model.ports) {
            if (port.disk) {
                port.disk->raidRecord = true;
            }
        }
        return model;
    }

    // An NVMe (type 2) or spanning (type 3) controller with a drive per serial.
    Sim::BuiltController addDictionaryController(std::uint8_t type, const std::vector<std::string>& serials,
                                                 const std::string& objectName = "\\Device\\RaidPort1") {
        Sim::SimController model;
        model.objectName = objectName;
        model.SetPciIdentity(0x1F5A, type == 2 ? 0x5B12 : 0x5C24, 0x1F5A, 0x0001, 0x01, 0x010400);
        model.driverVersion.major = 15;
        model.driverVersion.minor = 2;
        model.optionRomVersion = Sim::VersionRecord{};
        model.optionRomVersion->major = 14;
        Sim::ControllerDictionaryFacts facts;
        facts.controllerType = type;
        facts.prebootDriverType = 2;
        for (std::size_t index = 0; index < serials.size(); ++index) {
            Sim::DictionaryEndDevice drive;
            drive.portId = static_cast<std::uint32_t>(index);
            drive.targetId = static_cast<std::uint32_t>(index);
            drive.serialNumber = serials[index];
            drive.lbaCount = 1953525168;
            facts.endDevices.push_back(drive);
        }
        return builder_.AddDictionaryController(model, facts, Sim::ControllerNodeSpec{});
    }

    // Starts a case of a table from the process state at load (an empty device
    // table, no handles), on the test's virtual clock; the case installs its own machine.
    static void startCase() {
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
    }

    static DeviceLocatorEntry* entryOfKind(DWORD kind, int nth = 0) {
        return ModelTestSupport::EntryOfKind(kind, nth);
    }
    template <typename Kind>
    static std::unique_ptr<Kind> populate(DeviceLocatorEntry* entry, CConsolidatedError& result,
                                          DWORD index = 0) {
        return ModelTestSupport::Populate<Kind>(entry, result, index);
    }

    // Populates and expects success.
    template <typename Kind>
    static std::unique_ptr<Kind> populated(DeviceLocatorEntry* entry, DWORD index = 0) {
        CConsolidatedError result;
        auto controller = populate<Kind>(entry, result, index);
        EXPECT_TRUE(CConsolidatedError::IsSuccessful(result))
            << result.ErrorMessageText() << " / " << result.DebugInformationText();
        return controller;
    }

    static std::vector<DWORD> addressesOf(const Controller& controller) {
        std::vector<DWORD> addresses;
        for (const auto& disk : controller.GetDisks()) {
            addresses.push_back(disk->GetAddress());
        }
        return addresses;
    }
    static std::vector<std::string> namesOf(const Controller& controller) {
        std::vector<std::string> names;
        for (const auto& disk : controller.GetDisks()) {
            names.push_back(disk->GetName());
        }
        return names;
    }

    void expectNoViolations() const { EXPECT_EQ(machine_.Violations(), std::vector<std::string>{}); }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::MachineBuilder builder_;
};
