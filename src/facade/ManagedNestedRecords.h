// The small records that the facade's info records carry: SCSI address, address,
// version and PCI identity.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>

namespace AxoData {

class AXO_EXPORT managed_ScsiAddress {
public:
    managed_ScsiAddress();

    std::uint8_t host = 0;
    std::uint8_t bus = 0;
    std::uint8_t target = 0;
    std::uint8_t lun = 0;
};

class AXO_EXPORT managed_Address {
public:
    managed_Address();

    std::shared_ptr<managed_ScsiAddress> scsiAddress;
};

class AXO_EXPORT managed_VersionInfo {
public:
    managed_VersionInfo();

    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t hotFixNum = 0;
    std::uint32_t buildNum = 0;
};

class AXO_EXPORT managed_HardwareVersion {
public:
    managed_HardwareVersion();

    std::uint16_t vendorId = 0;
    std::uint16_t deviceId = 0;
    std::uint16_t subSystemId = 0;
    std::uint8_t hardwareRevisionId = 0;
    std::uint8_t subClassCode = 0;
    std::uint16_t subVendorId = 0;
};

} // namespace AxoData
