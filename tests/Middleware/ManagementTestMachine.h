// A simulated machine with management devices, installed for the life of a test.
#pragma once

#include "Middleware/DeviceHandle.h"
#include "sim/ManagementDevices.h"

#include "platform/SetupDevices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MiddlewareTest {

inline ZUL::_zul_guid ToZul(const Sim::ManagementGuid& guid) {
    return ZUL::_zul_guid::FromBytes(guid.data());
}

inline Sim::ManagementController Controller(std::uint32_t number) {
    Sim::ManagementController controller;
    controller.identifier = Sim::MakeManagementGuid(number);
    return controller;
}

struct ManagementTestMachine {
    Sim::SimMachine machine;
    Sim::ScopedMachine installed{machine};

    // A device of a single-controller driver; returns its device path.
    std::string AddSingle(const std::string& service, const std::string& objectName,
                          Sim::ManagementController controller) {
        Sim::DeviceNode node = Sim::ManagementNode(service, objectName);
        Sim::AddManagementDevice(machine, node, Sim::SingleControllerDevice(std::move(controller)));
        return Sim::GlobalRootPath(node.physicalObjectName);
    }

    // The devices of one multi-controller driver, one per controller, named
    // objectPrefix0, objectPrefix1, ...; returns their device paths.
    std::vector<std::string> AddMulti(const std::string& service, const std::string& objectPrefix,
                                      std::vector<Sim::ManagementController> controllers) {
        std::vector<std::string> paths;
        std::size_t index = 0;
        for (Sim::ManagementDeviceModel& model : Sim::MultiControllerDevices(std::move(controllers))) {
            Sim::DeviceNode node = Sim::ManagementNode(service, objectPrefix + std::to_string(index++));
            paths.push_back(Sim::GlobalRootPath(node.physicalObjectName));
            Sim::AddManagementDevice(machine, node, model);
        }
        return paths;
    }

    // Adds the SATA device \Device\RaidPort0 with the controller and opens it.
    std::shared_ptr<ZUL::ZulControllerHandle> OpenSata(Sim::ManagementController controller) {
        return Open(AddSingle("rvStorE", "\\Device\\RaidPort0", std::move(controller)));
    }

    // Opens a device path as discovery does.
    std::shared_ptr<ZUL::ZulControllerHandle> Open(const std::string& path) {
        ZUL::WideString widePath = Platform::NarrowToWide(path);
        HANDLE handle = Platform::CreateFile2(widePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
        return std::make_shared<ZUL::ZulControllerHandle>(handle, std::make_unique<ZUL::Device>(widePath));
    }

    // The driver model behind a device path, for its faults.
    Sim::ManagementDriverModel& DriverAt(const std::string& path) {
        return *machine.DeviceAt<Sim::ControllerDevice>(path)
                    ->Handler<Sim::ManagementDriver>()
                    ->Model()
                    .driver;
    }

    void ExpectNoViolations() const { EXPECT_EQ(machine.Violations(), std::vector<std::string>{}); }
};

} // namespace MiddlewareTest
