// What the C API reports about one phy. Flags are words holding 0 or 1.
#pragma once

#include "KraPortInfo.h"
#include "RecordLayout.h"
#include "ZulAddress.h"

#include <cstdint>

enum _KRA_PhyProtocol : std::uint32_t {
    KraPhyProtocolUnknown = 0,
    KraPhyProtocolSata = 1,
    KraPhyProtocolNvme = 5,
};

// Link speed codes.
enum _KRA_PhySpeed : std::uint32_t {
    KraPhySpeedUnknown = 0,
    KraPhySpeed1_5Gbps = 1,
    KraPhySpeed3_0Gbps = 2,
    KraPhySpeed6_0Gbps = 3,
    // The codes do not rise with speed across both link types: PCIe generation 1 runs at 2.5 GT/s
    // yet has a higher code than 6 Gb/s SATA. Compare for equality, not order.
    KraPhySpeedPcieGen1 = 4,
    KraPhySpeedPcieGen2 = 5,
    KraPhySpeedPcieGen3 = 6,
    KraPhySpeed16_0Gbps = 7,
    KraPhySpeedPcieGen4 = 8,
};

// Describes two kinds of phy: that of an AHCI port, with the controller as its device, and that of
// a disk. The queries zero it first, so a value that could not be read stays 0.
struct _KRA_PhyInfo {
    std::uint32_t phyHandle;
    _ZUL_Address phyAddress; // only the bus byte is set
    // The bus byte of the port's address for a port phy; 0 for a disk phy.
    std::uint32_t phyNumber;
    std::uint32_t protocol;
    // 0 for an AHCI port that has no port device map; isPopulated is 0 then too.
    std::uint32_t associatedPort;
    std::uint32_t deviceType;
    // A controller or an end device handle, as deviceType says.
    std::uint32_t deviceHandle;
    std::uint32_t isExternal;
    std::uint32_t hotPlugCap;
    // 1.5 Gb/s for SATA phys; NVMe and spanning disks leave both minimum speeds 0.
    std::uint32_t minHWLinkSpeed;
    std::uint32_t maxHWLinkSpeed;
    std::uint32_t minLinkSpeed;
    std::uint32_t maxLinkSpeed;
    // For SATA a copy of maxLinkSpeed, for a spanning disk the generation read from its link word.
    std::uint32_t negotiatedLinkSpeed;
    // Not 0 when the eleven counters after it hold values.
    std::uint32_t hasPhyPerformanceCounts;
    std::uint32_t invalildDWORDsCount;
    std::uint32_t receivedFramesCount;
    std::uint32_t transmittedFramesCount;
    std::uint32_t receivedDWORDsCount;
    std::uint32_t transmittedDWORDsCount;
    std::uint32_t syncLostCount;
    std::uint32_t runningDisparityErrorsCount;
    std::uint32_t crcErrorsCount;
    std::uint32_t shortFramesReceivedCount;
    std::uint32_t doneFrameReceivedCount;
    std::uint32_t phyResetCount;
    std::uint32_t controllerHandle;
    std::uint32_t hasInterLock;
    std::uint32_t hasColdPresenceDetection;
    std::uint32_t isPopulated;
    std::uint32_t hasPortMultiplierAttached;
    // Filled for spanning disks whose link capabilities could be read, otherwise 0.
    std::uint32_t linkWidth;
};

// The last word starts at 136 and ends at 140; with no 64-bit member there is no padding at the
// end.
KRA_RECORD_SIZE(_KRA_PhyInfo, 140);
KRA_FIELD_AT(_KRA_PhyInfo, phyHandle, 0);
KRA_FIELD_AT(_KRA_PhyInfo, phyAddress, 4);
KRA_FIELD_AT(_KRA_PhyInfo, phyNumber, 20);
KRA_FIELD_AT(_KRA_PhyInfo, protocol, 24);
KRA_FIELD_AT(_KRA_PhyInfo, associatedPort, 28);
KRA_FIELD_AT(_KRA_PhyInfo, deviceType, 32);
KRA_FIELD_AT(_KRA_PhyInfo, deviceHandle, 36);
KRA_FIELD_AT(_KRA_PhyInfo, isExternal, 40);
KRA_FIELD_AT(_KRA_PhyInfo, hotPlugCap, 44);
KRA_FIELD_AT(_KRA_PhyInfo, minHWLinkSpeed, 48);
KRA_FIELD_AT(_KRA_PhyInfo, maxHWLinkSpeed, 52);
KRA_FIELD_AT(_KRA_PhyInfo, minLinkSpeed, 56);
KRA_FIELD_AT(_KRA_PhyInfo, maxLinkSpeed, 60);
KRA_FIELD_AT(_KRA_PhyInfo, negotiatedLinkSpeed, 64);
KRA_FIELD_AT(_KRA_PhyInfo, hasPhyPerformanceCounts, 68);
KRA_FIELD_AT(_KRA_PhyInfo, invalildDWORDsCount, 72);
KRA_FIELD_AT(_KRA_PhyInfo, receivedFramesCount, 76);
KRA_FIELD_AT(_KRA_PhyInfo, transmittedFramesCount, 80);
KRA_FIELD_AT(_KRA_PhyInfo, receivedDWORDsCount, 84);
KRA_FIELD_AT(_KRA_PhyInfo, transmittedDWORDsCount, 88);
KRA_FIELD_AT(_KRA_PhyInfo, syncLostCount, 92);
KRA_FIELD_AT(_KRA_PhyInfo, runningDisparityErrorsCount, 96);
KRA_FIELD_AT(_KRA_PhyInfo, crcErrorsCount, 100);
KRA_FIELD_AT(_KRA_PhyInfo, shortFramesReceivedCount, 104);
KRA_FIELD_AT(_KRA_PhyInfo, doneFrameReceivedCount, 108);
KRA_FIELD_AT(_KRA_PhyInfo, phyResetCount, 112);
KRA_FIELD_AT(_KRA_PhyInfo, controllerHandle, 116);
KRA_FIELD_AT(_KRA_PhyInfo, hasInterLock, 120);
KRA_FIELD_AT(_KRA_PhyInfo, hasColdPresenceDetection, 124);
KRA_FIELD_AT(_KRA_PhyInfo, isPopulated, 128);
KRA_FIELD_AT(_KRA_PhyInfo, hasPortMultiplierAttached, 132);
KRA_FIELD_AT(_KRA_PhyInfo, linkWidth, 136);
