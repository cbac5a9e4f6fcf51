#include "PhysicalDriveDriver.h"

#include "SrbFrame.h"

namespace Sim {
namespace {

constexpr DWORD IOCTL_DISK_UPDATE_PROPERTIES = 0x70140;

} // namespace

std::string PhysicalDrive::Path() const { return "\\\\.\\PhysicalDrive" + std::to_string(number); }

PhysicalDriveDriver::PhysicalDriveDriver(std::shared_ptr<PhysicalDrive> drive) : drive_(std::move(drive)) {}

std::string PhysicalDriveDriver::Classify(const IoRequest& request) const {
    return request.ioControlCode == IOCTL_DISK_UPDATE_PROPERTIES ? PhysicalDriveKinds::UPDATE_PROPERTIES : "";
}

IoReply PhysicalDriveDriver::Handle(const IoRequest& request) {
    if (request.inputSize != 0 || request.outputSize != 0) {
        return Violation(SrbFrame::Mismatch("IOCTL_DISK_UPDATE_PROPERTIES buffer size",
                                            request.inputSize + request.outputSize, 0));
    }
    ++drive_->propertyUpdates;
    return IoReply{};
}

} // namespace Sim
