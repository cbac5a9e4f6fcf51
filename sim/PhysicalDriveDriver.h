// The operating system's disk driver behind a physical drive path such as
// "\\.\PhysicalDrive0": the disk control requests the library sends to it.
#pragma once

#include "DriverHandler.h"

#include <memory>

namespace Sim {

namespace PhysicalDriveKinds {
inline constexpr char UPDATE_PROPERTIES[] = "disk.update-properties";
} // namespace PhysicalDriveKinds

struct PhysicalDrive {
    unsigned number = 0;
    // IOCTL_DISK_UPDATE_PROPERTIES requests served.
    unsigned propertyUpdates = 0;

    std::string Path() const;
};

class PhysicalDriveDriver : public DriverHandler {
public:
    explicit PhysicalDriveDriver(std::shared_ptr<PhysicalDrive> drive);

    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;

    PhysicalDrive& Drive() { return *drive_; }

private:
    std::shared_ptr<PhysicalDrive> drive_;
};

} // namespace Sim
