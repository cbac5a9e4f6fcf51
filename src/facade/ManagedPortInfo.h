// The facade's record of one port.
#pragma once

#include "ManagedEnumerations.h"
#include "ManagedNestedRecords.h"

#include "platform/Export.h"

#include <cstdint>
#include <memory>

namespace AxoData {

class AXO_EXPORT managed_PortInfo {
public:
    managed_PortInfo();

    std::uint32_t portHandle = 0;
    // Null in a default-built record; ToManaged assigns it.
    std::shared_ptr<managed_Address> portAddress;
    std::uint32_t numPhys = 0;
    managed_DeviceType localDeviceType = managed_DeviceType{};
    std::uint32_t localDeviceHandle = 0;
    std::uint32_t connectedToPort = 0;
};

} // namespace AxoData
