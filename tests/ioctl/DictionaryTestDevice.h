// A simulated controller device that serves only the dictionary interface, for
// the tests of the dictionary requests.
#pragma once

#include "platform/DeviceIoEntryPoints.h"
#include "sim/ControllerDevice.h"
#include "sim/DictionaryDriver.h"
#include "sim/SimMachine.h"

#include <memory>
#include <string>

// Builds one simulated controller with a fixed identity, turns it and the facts into dictionaries,
// and opens a handle to the device that serves them. A test sends its requests on the handle and
// reaches the served data through RaidPort() and Miniport(). The scoped member is declared after
// the machine, so the machine exists before it is scoped and is still there when the scope ends.
class DictionaryTestDevice {
public:
    static constexpr const char* PATH = "\\\\?\\Global\\GlobalRoot\\Device\\RaidPort7";

    DictionaryTestDevice() : scoped_(machine) {
        controller.SetPciIdentity(0x1F5A, 0x5A22, 0x1F5A, 0x0B01, 0x03, 0x010400);
        controller.driverVersion.major = 8;
        controller.driverVersion.minor = 2;
        controller.driverVersion.hotFix = 1;
        controller.driverVersion.build = 1234;
        // The record is assigned first because the arrows below need a value to reach into.
        controller.optionRomVersion = Sim::VersionRecord{};
        controller.optionRomVersion->major = 8;
        controller.optionRomVersion->minor = 0;
        controller.optionRomVersion->build = 1010;
        facts.hardwareXor = 1;
        facts.prebootDriverType = 2;
        facts.ports = {{0, 0, 1}, {1, 0, 2}};
        facts.phys = {{0, 0, 3}, {1, 1, 2}};
        Sim::DictionaryEndDevice disk;
        disk.serialNumber = "QZ0001";
        disk.lbaCount = 1000215216;
        facts.endDevices = {disk};
        // The controller and the facts must be complete by here, since the dictionaries are built
        // from them in this call.
        driver = std::make_shared<Sim::DictionaryDriver>(Sim::BuildControllerDictionaries(controller, facts));
        auto device = std::make_shared<Sim::ControllerDevice>();
        device->AddHandler(driver);
        // The device must be in the machine before the open below, which looks for the same path.
        machine.AddDevice(PATH, device);
        handle = createFileAPtr(PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    }

    // Gives a reference into the driver's own dictionaries, so it holds only while the driver
    // lives.
    Sim::SimDictionaryInterface& RaidPort() { return driver->Dictionaries().raidPort; }
    Sim::SimDictionaryInterface& Miniport() { return driver->Dictionaries().miniport; }

    Sim::SimMachine machine;
    Sim::SimController controller;
    Sim::ControllerDictionaryFacts facts;
    std::shared_ptr<Sim::DictionaryDriver> driver;
    HANDLE handle = nullptr;

private:
    Sim::ScopedMachine scoped_;
};
