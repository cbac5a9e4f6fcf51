// A simulated machine for the device locator's tests, with helpers that add
// controllers of each kind to its device tree.
#pragma once

#include "locator/DeviceLocator.h"
#include "sim/DictionaryDriver.h"
#include "sim/MachineBuilder.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <string>

// Counts the scans of the device tree.
class CountingMachine : public Sim::SimMachine {
public:
    HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent, DWORD flags,
                                    HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved) override {
        ++scans;
        lastFlags = flags;
        return SimMachine::SetupDiGetClassDevsExW(setupClass, enumerator, parent, flags, existingSet,
                                                  machineName, reserved);
    }
    int scans = 0;
    DWORD lastFlags = 0;
};

class LocatorTest : public testing::Test {
protected:
    LocatorTest() : scoped_(machine_), builder_(machine_) {}

    static Sim::SimController controllerAt(const std::string& objectName, std::uint16_t deviceId) {
        Sim::SimController controller;
        controller.objectName = objectName;
        controller.SetPciIdentity(0x1F5A, deviceId, 0x1F5A, 0x0001, 0x01, 0x010400);
        return controller;
    }

    // A SATA RAID controller with the device id (supported or not).
    Sim::BuiltController addSata(const std::string& objectName, std::uint16_t deviceId = 0x5A22) {
        return builder_.AddSataRaidController(controllerAt(objectName, deviceId));
    }

    // A controller whose dictionary says controller type 2 (NVMe) or 3 (spanning).
    Sim::BuiltController addByType(const std::string& objectName, std::uint8_t type, std::uint16_t deviceId) {
        Sim::ControllerDictionaryFacts facts;
        facts.controllerType = type;
        return builder_.AddDictionaryController(controllerAt(objectName, deviceId), facts,
                                                Sim::ControllerNodeSpec{});
    }

    static Sim::SimDictionary& controllerDictionary(const Sim::BuiltController& built) {
        return *built.device->Handler<Sim::DictionaryDriver>()->Dictionaries().raidPort.Find(1);
    }

    static std::string pathOf(const std::string& objectName) {
        return "\\\\?\\Global\\GlobalRoot" + objectName;
    }

    CountingMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::MachineBuilder builder_;
};
