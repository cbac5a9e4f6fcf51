// The operating system's disk driver behind a physical drive path such as
// "\\.\PhysicalDrive0": the disk control requests the library sends to it.
#pragma once

#include "DriverHandler.h"

#include <functional>
#include <memory>
#include <optional>

namespace Sim {

namespace PhysicalDriveKinds {
inline constexpr char UPDATE_PROPERTIES[] = "disk.update-properties";
// IOCTL_SCSI_PASS_THROUGH_DIRECT with an INQUIRY of the unit serial number page.
inline constexpr char SERIAL_INQUIRY[] = "disk.serial-inquiry";
// IOCTL_STORAGE_QUERY_PROPERTY, standard query of the device descriptor.
inline constexpr char STORAGE_QUERY[] = "disk.storage-query";
// IOCTL_STORAGE_GET_DEVICE_NUMBER.
inline constexpr char DEVICE_NUMBER[] = "disk.device-number";
// IOCTL_DISK_GET_CACHE_INFORMATION and IOCTL_DISK_SET_CACHE_INFORMATION.
inline constexpr char GET_CACHE[] = "disk.get-cache";
inline constexpr char SET_CACHE[] = "disk.set-cache";
} // namespace PhysicalDriveKinds

// A drive's cache settings, the fields of DISK_CACHE_INFORMATION.
struct DiskCacheSettings {
    bool parametersSavable = true;
    bool readCache = true;
    bool writeCache = false;
    std::uint32_t readRetentionPriority = 0; // 0 equal, 1 keep prefetched data, 2 keep read data
    std::uint32_t writeRetentionPriority = 0;
    std::uint16_t disablePrefetchTransferLength = 0xFFFF;
    bool prefetchScalar = false;
    // Scalar form: minimum, maximum and the most blocks; block form: the first two.
    std::uint16_t prefetchMinimum = 0;
    std::uint16_t prefetchMaximum = 0xFFFF;
    std::uint16_t prefetchMaximumBlocks = 0;
    bool operator==(const DiskCacheSettings&) const = default;
};

struct PhysicalDrive {
    unsigned number = 0;
    // IOCTL_DISK_UPDATE_PROPERTIES requests served.
    unsigned propertyUpdates = 0;

    // The unit serial number page's data after its 4-byte header; it may hold a
    // zero byte and more data after the serial.
    std::string serial;
    // Overrides the page length word (a page that claims more or less than it carries).
    std::optional<std::uint16_t> pageLength;
    // The drive writes the whole page but reports this many bytes fewer transferred.
    unsigned transferShortBy = 0;
    // Serial number inquiries answered.
    unsigned serialInquiries = 0;

    // How WMI lists the drive: its Win32_DiskDrive InterfaceType (none: a null
    // value), and whether it is listed at all.
    std::optional<std::string> wmiInterfaceType = "SCSI";
    bool listedInWmi = true;

    // The device descriptor's serial number (none: serial up to its first zero
    // byte) and the number the device-number request reports (none: number).
    std::optional<std::string> descriptorSerial;
    std::optional<std::uint32_t> deviceNumber;
    std::string model = "Quarn SIM Disk";
    unsigned descriptorQueries = 0;
    unsigned deviceNumberQueries = 0;

    // The cache settings both cache requests read and change.
    DiskCacheSettings cache;
    unsigned cacheReads = 0;
    unsigned cacheWrites = 0;
    // Told the new write-cache setting after a set request (the drive of a RAID
    // volume passes it on to its RAID driver); may be empty.
    std::function<void(bool)> writeCacheChanged;

    std::string Path() const;
    // The path the disk device interface class lists for the drive.
    std::string InterfacePath() const;
    // What the descriptor and the device-number request report.
    std::string DescriptorSerial() const;
    std::uint32_t DeviceNumber() const { return deviceNumber.value_or(number); }
    // The name WMI gives the drive, "\\.\PHYSICALDRIVE<number>".
    std::string WmiName() const;
};

class PhysicalDriveDriver : public DriverHandler {
public:
    explicit PhysicalDriveDriver(std::shared_ptr<PhysicalDrive> drive);

    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;

    PhysicalDrive& Drive() { return *drive_; }
    std::shared_ptr<PhysicalDrive> Shared() const { return drive_; }

private:
    IoReply updateProperties(const IoRequest& request);
    IoReply serialInquiry(const IoRequest& request);
    IoReply storageQuery(const IoRequest& request);
    IoReply deviceNumberOf(const IoRequest& request);
    IoReply getCache(const IoRequest& request);
    IoReply setCache(const IoRequest& request);

    std::shared_ptr<PhysicalDrive> drive_;
};

} // namespace Sim
