// The facade's record of one end device (disk).
#pragma once

#include "ManagedEnumerations.h"
#include "ManagedNestedRecords.h"

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace AxoData {

class AXO_EXPORT managed_EndDeviceInfo {
public:
    managed_EndDeviceInfo();

    std::uint32_t endDeviceHandle = 0;
    std::uint32_t controllerHandle = 0;
    managed_EndDeviceStateInfo endDeviceState = managed_EndDeviceStateInfo{}; // the same number as state
    std::shared_ptr<managed_Address> endDeviceAddress;
    managed_EndDeviceType deviceType = managed_EndDeviceType{};
    std::uint32_t raidInfoHandle = 0;
    std::uint32_t arrayHandle = 0;
    std::shared_ptr<managed_Address> slotAddress;
    std::uint32_t storagePool = 0;
    std::u16string serialNo;
    std::u16string model;
    std::u16string firmware;
    managed_DiskType diskType = managed_DiskType{};
    managed_DiskState state = managed_DiskState{};
    managed_DiskUsage usage = managed_DiskUsage{};
    std::uint64_t totalSize = 0;  // bytes; 0 for a packet-interface device
    std::uint64_t blockSize = 0;  // bytes per logical block
    std::uint64_t blockTotal = 0; // logical blocks
    std::uint64_t blockFree = 0;  // bytes, not blocks: the free blocks times blockSize
    managed_WriteCachePolicy writeCachePolicy = managed_WriteCachePolicy{};
    bool systemDisk = false;
    std::uint32_t slotNumber = 0;   // never filled
    std::uint32_t currentSpeed = 0; // the link speed code the drive reports
    bool hasNCQSupport = false;
    std::uint32_t ncqDepth = 0;
    bool hasPartition = false;
    managed_PartitionTableType partitionTableType = managed_PartitionTableType{};
    bool hasSpaceForMetadata = false;
    std::uint32_t logSectorSize = 0;  // bytes
    std::uint32_t physSectorSize = 0; // bytes
    bool isSSD = false;
    bool isx8A = false;
    bool isx8B = false;
    bool isR10A = false;
    bool isR10B = false;
    bool isVekConnected = false;
    bool locateLEDSupport = false;
    bool removeDiskSupport = false;
    bool isPrebootVisible = false;
    bool isMasterDisk = false;
    managed_DiskSecuritySetting diskSecuritySetting = managed_DiskSecuritySetting{};
    std::uint32_t ledState = 0;
    std::uint32_t PCISlotNumber = 0;     // low 32 bits of the native number
    std::uint32_t SystemIoBusNumber = 0; // low 32 bits of the native number
};

} // namespace AxoData
