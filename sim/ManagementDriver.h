// The management interface of the simulated RAID driver: requests with the
// signature "VYREMgmt". It parses and checks every frame, checks that the
// calling thread holds the device's named mutex, and answers the identifier
// queries from its model of management controllers.
#pragma once

#include "DriverHandler.h"
#include "SimMachine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sim {

using ManagementGuid = std::array<std::uint8_t, 16>;

// A distinct, non-null identifier for a number.
ManagementGuid MakeManagementGuid(std::uint32_t number);

// Request kinds, for the log, faults and latches.
namespace ManagementKind {
inline const std::string ControllerInfo = "management.controller-info";
inline const std::string ControllerIdentifiers = "management.controller-identifiers";
inline const std::string ControllerCapabilities = "management.controller-capabilities";
inline const std::string DriveInfo = "management.drive-info";
inline const std::string DriveIdentifiers = "management.drive-identifiers";
inline const std::string VolumeInfo = "management.volume-info";
inline const std::string VolumeIdentifiers = "management.volume-identifiers";
inline const std::string ArrayInfo = "management.array-info";
inline const std::string ArrayIdentifiers = "management.array-identifiers";
} // namespace ManagementKind

struct ManagementController {
    ManagementGuid identifier{};
    std::vector<ManagementGuid> drives;
    std::vector<ManagementGuid> volumes;
    std::vector<ManagementGuid> arrays;
};

// The controllers one driver manages. The devices of a multi-controller driver
// (services "rvVYRE" and "rvVYREP") share one and report all its controllers;
// a device of any other driver reports only its own.
struct ManagementDriverModel {
    bool multiController = false;
    std::vector<ManagementController> controllers;
};

// What one management device answers from: its driver and its own controller.
struct ManagementDeviceModel {
    std::shared_ptr<ManagementDriverModel> driver;
    std::size_t controller = 0;
};

// A device of a single-controller driver with the given controller.
ManagementDeviceModel SingleControllerDevice(ManagementController controller);
// The devices of one multi-controller driver, one per controller, sharing the driver.
std::vector<ManagementDeviceModel> MultiControllerDevices(std::vector<ManagementController> controllers);

class ManagementDriver : public DriverHandler {
public:
    explicit ManagementDriver(ManagementDeviceModel model);

    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;

    ManagementDeviceModel& Model() { return model_; }

private:
    IoReply answerIdentifiers(const IoRequest& request, const std::string& kind);

    ManagementDeviceModel model_;
};

// The reply's count (frame bytes 32-33) and return code replaced together, such
// as a count that changes between the two calls of an identifier query. Other
// faults: Sim::Faults (a return code, a failed send with a chosen last error).
Fault ManagementCountFault(const std::string& kind, unsigned call, std::uint16_t count, std::uint32_t returnCode);

} // namespace Sim
