// The management interface of the simulated RAID driver: requests with the
// signature "VYREMgmt". It parses and checks every frame, checks that the
// calling thread holds the device's named mutex, answers the identifier,
// controller, capabilities and drive queries from its model of management
// controllers, and accepts the change requests once their format is checked.
#pragma once

#include "DriverHandler.h"
#include "SimMachine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// Drive kinds of the drive info entry.
namespace ManagementDriveKind {
constexpr std::uint8_t Sata = 1, Nvme = 2, Spanning = 3;
}

// Statuses the driver answers with.
namespace ManagementStatus {
constexpr std::uint32_t Ok = 0, NoSuchObject = 3, BufferTooSmall = 4, Retry = 6;
}

// A drive as the 167-byte drive info entry carries it.
struct ManagementDrive {
    ManagementDrive() = default;
    // A drive known by its identifier only (implicit, so that lists of
    // identifiers stand for drives); a serial number is made from it.
    ManagementDrive(const ManagementGuid& id);
    ManagementGuid identifier{};
    std::string serialNumber; // up to 20 bytes, sent without terminator
    std::uint64_t capacityCount = 0;
    std::uint32_t capacityUnit = 512;
    std::uint8_t kind = ManagementDriveKind::Sata;
    std::uint8_t port = 0;
    // Faults of the single-drive request: its status, or a reply without entry.
    std::uint32_t singleStatus = ManagementStatus::Ok;
    bool singleWithoutEntry = false;
};

struct ManagementController {
    ManagementGuid identifier{};
    std::vector<ManagementDrive> drives;
    std::vector<ManagementGuid> volumes;
    std::vector<ManagementGuid> arrays;
    // The controller info entry.
    std::string name = "Quarn(R) RAID Controller"; // up to 256 bytes, sent without terminator
    std::uint16_t number = 0;
    std::uint16_t maxVolumesPerArray = 2; // 0 is a fault the library refuses
    std::uint8_t type = 0;                // 0 SATA RAID, 1 NVMe RAID, 2 spanning virtual RAID
    // Bytes 3-4 of each RAID-level descriptor; more than 4 is a fault (only 4 fit).
    std::vector<std::uint16_t> descriptorValues = {4, 8};
    // When set, the drives are read from it at every request instead of from
    // drives (the builder reads the controller's disks this way).
    std::function<std::vector<ManagementDrive>()> driveSource;

    std::vector<ManagementDrive> Drives() const { return driveSource ? driveSource() : drives; }
};

// The controllers one driver manages. The devices of a multi-controller driver
// (services "rvVYRE" and "rvVYREP") share one and report all its controllers;
// a device of any other driver reports only its own.
struct ManagementDriverModel {
    bool multiController = false;
    std::vector<ManagementController> controllers;
    // Faults of the controller info request: status 6 for this many calls (of
    // the whole driver); at most this many entries listed (fewer controllers
    // than devices); this count sent instead of the number of entries.
    unsigned retryStatusCalls = 0;
    std::optional<std::size_t> listedControllers;
    // When nonzero, listedControllers holds only for this many whole-list calls
    // that are answered (after the status-6 ones); later calls list them all.
    unsigned listedControllersCalls = 0;
    std::optional<std::uint16_t> reportedCount;
    unsigned controllerInfoCalls = 0;
    unsigned listedCalls = 0;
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
    IoReply answerControllerInfo(const IoRequest& request);
    IoReply answerCapabilities(const IoRequest& request);
    IoReply answerDriveInfo(const IoRequest& request);
    IoReply answerObjectInfo(const IoRequest& request, const std::string& kind);
    IoReply answerChange(const IoRequest& request, const std::string& kind);
    // The controller of the driver with the identifier, or null.
    const ManagementController* controllerWith(const ManagementGuid& identifier) const;

    ManagementDeviceModel model_;
};

// The reply's count (frame bytes 32-33) and return code replaced together, such
// as a count that changes between the two calls of an identifier query. Other
// faults: Sim::Faults (a return code, a failed send with a chosen last error).
Fault ManagementCountFault(const std::string& kind, unsigned call, std::uint16_t count,
                           std::uint32_t returnCode);

} // namespace Sim
