// The facade's record of one phy, with its performance counters.
#pragma once

#include "ManagedEnumerations.h"
#include "ManagedNestedRecords.h"

#include "platform/Export.h"

#include <cstdint>
#include <memory>

namespace AxoData {

// A snapshot of 32-bit counts taken at conversion; it does not follow the hardware afterwards.
// Newer numbers need a new native record and another conversion.
class AXO_EXPORT managed_PhyPerformanceCounts {
public:
    managed_PhyPerformanceCounts();

    std::uint32_t invalildDWORDsCount = 0;
    std::uint32_t receivedFramesCount = 0;
    std::uint32_t transmittedFramesCount = 0;
    std::uint32_t receivedDWORDsCount = 0;
    std::uint32_t transmittedDWORDsCount = 0;
    std::uint32_t syncLostCount = 0;
    std::uint32_t runningDisparityErrorsCount = 0;
    std::uint32_t crcErrorsCount = 0;
    std::uint32_t shortFramesReceivedCount = 0;
    std::uint32_t doneFrameReceivedCount = 0;
    std::uint32_t phyResetCount = 0;
};

// Plain data with shared ownership of its nested records. Copying a phy record copies the
// pointers, so both copies then refer to the same address and counters.
class AXO_EXPORT managed_PhyInfo {
public:
    managed_PhyInfo();

    std::uint32_t controllerHandle = 0;
    std::uint32_t phyHandle = 0;
    std::shared_ptr<managed_Address> phyAddress;
    std::uint32_t phyNumber = 0;
    managed_PhyProtocol protocol = managed_PhyProtocol{};
    std::uint32_t associatedPort = 0;
    managed_DeviceType deviceType = managed_DeviceType{};
    std::uint32_t deviceHandle = 0;
    bool isExternal = false;
    bool hotPlugCap = false;
    bool hasInterLock = false;
    bool hasColdPresenceDetection = false;
    bool isPopulated = false;
    bool hasPortMultiplierAttached = false;
    // The HW pair and the pair without HW come from separate native fields, so neither can stand
    // in for the other.
    managed_PhySpeed minHWLinkSpeed = managed_PhySpeed{};
    managed_PhySpeed maxHWLinkSpeed = managed_PhySpeed{};
    managed_PhySpeed minLinkSpeed = managed_PhySpeed{};
    managed_PhySpeed maxLinkSpeed = managed_PhySpeed{};
    managed_PhySpeed negotiatedLinkSpeed = managed_PhySpeed{};
    // Null unless the native record says that it holds counters.
    std::shared_ptr<managed_PhyPerformanceCounts> phyPerformanceCounts;
    std::uint32_t linkWidth = 0;
};

} // namespace AxoData
