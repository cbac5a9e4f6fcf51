// A simulated machine with two controllers that are known by their dictionaries
// (an NVMe RAID and a spanning one), for the tests of the dictionary cache,
// buffers and decoders.
#pragma once

#include "platform/DeviceIoEntryPoints.h"
#include "sim/DictionaryDriver.h"
#include "sim/MachineBuilder.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Fixture that puts two controllers, alike except for object name, type and device id, on one
// simulated machine and opens a handle to each before the test body runs. The constructor adds
// both through the builder and then opens the paths it got back; the destructor closes the
// handles. The static helpers reach the dictionaries behind a built controller, so a test can
// alter them, and the log helpers show which requests the machine received.
class DictionaryModelTest : public testing::Test {
protected:
    DictionaryModelTest() : scoped_(machine_), builder_(machine_) {
        first_ = add("\\Device\\RaidPort1", 2, 0x5B12);
        second_ = add("\\Device\\RaidPort2", 3, 0x5C24);
        firstHandle_ = open(first_);
        secondHandle_ = open(second_);
    }

    // The body runs before the members are destroyed, so both handles are closed while the machine
    // that issued them still exists.
    ~DictionaryModelTest() override {
        closeHandlePtr(firstHandle_);
        closeHandlePtr(secondHandle_);
    }

    Sim::BuiltController add(const std::string& objectName, std::uint8_t type, std::uint16_t deviceId) {
        Sim::SimController controller;
        controller.objectName = objectName;
        controller.SetPciIdentity(0x1F5A, deviceId, 0x1F5A, 0x0001, 0x01, 0x010400);
        controller.driverVersion.major = 15;
        controller.driverVersion.minor = 2;
        controller.driverVersion.build = 2050;
        // The version is optional, so it needs a value before its fields can be written through
        // the arrow.
        controller.optionRomVersion = Sim::VersionRecord{};
        controller.optionRomVersion->major = 14;
        controller.optionRomVersion->minor = 8;
        Sim::ControllerDictionaryFacts facts;
        facts.controllerType = type;
        facts.hardwareXor = 1;
        facts.prebootDriverType = 2;
        facts.maxPhysPerPort = 4;
        return builder_.AddDictionaryController(controller, facts, Sim::ControllerNodeSpec{});
    }

    static HANDLE open(const Sim::BuiltController& built) {
        return createFileAPtr(built.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    }

    // Gives a reference to the driver's own dictionaries, not a copy. The device must have been
    // built with a DictionaryDriver, as add does.
    static Sim::ControllerDictionaries& dictionaries(const Sim::BuiltController& built) {
        return built.device->Handler<Sim::DictionaryDriver>()->Dictionaries();
    }
    // The result of Find is dereferenced directly, so the controller dictionary must be present.
    static Sim::SimDictionary& raidController(const Sim::BuiltController& built) {
        return *dictionaries(built).raidPort.Find(Sim::DictionaryWire::CONTROLLER);
    }
    static Sim::SimDictionary& miniportController(const Sim::BuiltController& built) {
        return *dictionaries(built).miniport.Find(Sim::DictionaryWire::CONTROLLER);
    }

    // The kinds of the requests sent so far, in order.
    std::vector<std::string> kinds() const {
        std::vector<std::string> sent;
        for (const Sim::LoggedRequest& request : machine_.Log()) {
            sent.push_back(request.kind);
        }
        return sent;
    }

    std::vector<std::string> pathsOf(const std::string& kind) const {
        std::vector<std::string> paths;
        for (const Sim::LoggedRequest& request : machine_.LogOf(kind)) {
            paths.push_back(request.path);
        }
        return paths;
    }

    // Declaration order matters: the machine is constructed before scoped_ and builder_, which
    // refer to it, and is destroyed after them.
    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::MachineBuilder builder_;
    Sim::BuiltController first_;
    Sim::BuiltController second_;
    HANDLE firstHandle_ = nullptr;
    HANDLE secondHandle_ = nullptr;
};
