// What the C API reports about one end device (disk). Flags are words holding 0 or 1.
#pragma once

#include "KraWriteCachePolicy.h"
#include "RecordLayout.h"
#include "ZulAddress.h"

#include <cstdint>

// Values of deviceType. fillEndDeviceInfo starts with Disk, and fillFromAhciDisk changes it to
// NonDiskStorage when the identify data describes a packet device.
enum _KRA_EndDeviceType : std::uint32_t {
    KraEndDeviceTypeUnknown = 0,
    KraEndDeviceTypeDisk = 1,
    KraEndDeviceTypeNonDiskStorage = 2, // a packet-interface device
    KraEndDeviceTypeNonStorage = 3,
};

// Values of diskType. An NVMe or spanning disk gets its type when its RAID record carries firmware
// text; otherwise it stays Unknown, as does an AHCI disk without identify data.
enum _KRA_DiskType : std::uint32_t {
    KraDiskTypeUnknown = 0,
    KraDiskTypeSata = 1,
    KraDiskTypeNvme = 2,
    KraDiskTypeSpanning = 3, // a disk of a spanning controller
};

// Values of state and kraDiskState.
enum _KRA_DiskState : std::uint32_t {
    KraDiskStateUnknown = 0,
    KraDiskStateOffline = 1,
    // fillRecordDetails switches off locate LED and removal support for a disk in this state.
    KraDiskStateMissing = 2,
    KraDiskStateFailed = 3,
    KraDiskStateSmartEventTriggered = 4,
    KraDiskStateConfigIsUprev = 5,
    KraDiskStateNormal = 6,
    KraDiskStateLocked = 7,
    KraDiskStateManualOffline = 8,
    KraDiskStateUnsupported = 9,
    KraDiskStateIncompatible = 10,
};

// Values of usage and kraDiskUsage.
enum _KRA_DiskUsage : std::uint32_t {
    KraDiskUsageUnknown = 0,
    KraDiskUsageArrayMember = 1,
    KraDiskUsagePassThru = 2,
    KraDiskUsageOfflineArray = 3,
    KraDiskUsageSpare = 4,
    KraDiskUsageArrayMemberReadOnlyMount = 5,
    KraDiskUsagePassThruReadOnlyMount = 6,
    KraDiskUsageJournaling = 7,
    KraDiskUsageAccelerated = 8,
};

// Values of partitionTableType. That field takes byte 2 of the disk record's partition word
// untranslated, so these numbers must match the ones in that byte.
enum _KRA_PartitionTableType : std::uint32_t {
    KraPartitionTableTypeUnknown = 0,
    KraPartitionTableTypeGpt = 1,
    KraPartitionTableTypeMbr = 2,
};

// Values of diskSecuritySetting. High and Max must stay adjacent: the value is computed as High
// plus the security level bit, so 2 + 1 gives Max. Unknown remains where no identify data was
// read.
enum _KRA_DiskSecuritySetting : std::uint32_t {
    KraDiskSecurityUnknown = 0,
    KraDiskSecurityNone = 1,
    KraDiskSecurityHigh = 2,
    KraDiskSecurityMax = 3,
};

// fillEndDeviceInfo zeroes the whole record before filling it, so a 0 can mean that a value was
// not available as well as that a flag is off. Members must keep their order and width, which the
// offset list below spells out.
struct _KRA_EndDeviceInfo {
    std::uint32_t endDeviceHandle;
    _ZUL_Address endDeviceAddress; // the legacy SCSI address
    std::uint32_t deviceType;
    // 0 when the controller's own info could not be read.
    std::uint32_t raidInfoHandle;
    std::uint32_t arrayHandle;
    _ZUL_Address slotAddress;
    std::uint32_t storagePool;
    char serialNo[21];
    char model[41];
    char firmware[21];
    std::uint32_t diskType;
    std::uint32_t kraDiskState; // the state the C API's actions read
    std::uint32_t kraDiskUsage; // the usage the C API's actions read
    // For an AHCI disk the identify sector count times the record's block size, hence 0 without a
    // RAID record; for NVMe and spanning disks blockTotal times blockSize.
    std::uint64_t totalSize;    // bytes
    std::uint64_t blockSize;    // bytes per logical block
    std::uint64_t blockTotal;
    // Already multiplied out, unlike blockTotal: 100 free blocks of 512 bytes are reported as
    // 51200.
    std::uint64_t blockFree; // bytes
    std::uint32_t writeCachePolicy;
    std::uint32_t systemDisk;
    std::uint32_t locateLEDSupport;
    std::uint32_t removeDiskSupport;
    std::uint32_t isPrebootVisible;
    std::uint32_t ledState;
    std::uint64_t SystemIoBusNumber;
    std::uint64_t PCISlotNumber;
    std::uint32_t isx8A; // first drive of a dual-drive card
    std::uint32_t isx8B; // second drive of a dual-drive card
    std::uint32_t isR10A;
    std::uint32_t isR10B;
    std::uint32_t isVekConnected;
    std::uint32_t state; // the state shown to the application
    std::uint32_t usage; // the usage shown to the application
    std::uint32_t controllerHandle;
    // The raw 16-bit speed word of the link, not one of the _KRA_PhySpeed codes.
    std::uint32_t currentSpeed;
    std::uint32_t hasNCQSupport;
    // 1 to 32 when hasNCQSupport is 1, otherwise 0.
    std::uint32_t ncqDepth;
    std::uint32_t hasPartition;
    std::uint32_t hasSpaceForMetadata;
    std::uint32_t partitionTableType;
    std::uint32_t logSectorSize;
    std::uint32_t physSectorSize;
    std::uint32_t isSSD;
    std::uint32_t isMasterDisk;
    std::uint32_t diskSecuritySetting;
};

// The last member ends at 300; the 64-bit members align the record to 8 bytes, which rounds the
// size up to 304.
KRA_RECORD_SIZE(_KRA_EndDeviceInfo, 304);
KRA_FIELD_AT(_KRA_EndDeviceInfo, endDeviceHandle, 0);
KRA_FIELD_AT(_KRA_EndDeviceInfo, endDeviceAddress, 4);
KRA_FIELD_AT(_KRA_EndDeviceInfo, deviceType, 20);
KRA_FIELD_AT(_KRA_EndDeviceInfo, raidInfoHandle, 24);
KRA_FIELD_AT(_KRA_EndDeviceInfo, arrayHandle, 28);
KRA_FIELD_AT(_KRA_EndDeviceInfo, slotAddress, 32);
KRA_FIELD_AT(_KRA_EndDeviceInfo, storagePool, 48);
KRA_FIELD_AT(_KRA_EndDeviceInfo, serialNo, 52);
KRA_FIELD_AT(_KRA_EndDeviceInfo, model, 73);
KRA_FIELD_AT(_KRA_EndDeviceInfo, firmware, 114);
// firmware ends at 114 + 21 = 135, so one padding byte precedes this word.
KRA_FIELD_AT(_KRA_EndDeviceInfo, diskType, 136);
KRA_FIELD_AT(_KRA_EndDeviceInfo, kraDiskState, 140);
KRA_FIELD_AT(_KRA_EndDeviceInfo, kraDiskUsage, 144);
// kraDiskUsage ends at 148; a 64-bit member needs a multiple of 8, hence four padding bytes.
KRA_FIELD_AT(_KRA_EndDeviceInfo, totalSize, 152);
KRA_FIELD_AT(_KRA_EndDeviceInfo, blockSize, 160);
KRA_FIELD_AT(_KRA_EndDeviceInfo, blockTotal, 168);
KRA_FIELD_AT(_KRA_EndDeviceInfo, blockFree, 176);
KRA_FIELD_AT(_KRA_EndDeviceInfo, writeCachePolicy, 184);
KRA_FIELD_AT(_KRA_EndDeviceInfo, systemDisk, 188);
KRA_FIELD_AT(_KRA_EndDeviceInfo, locateLEDSupport, 192);
KRA_FIELD_AT(_KRA_EndDeviceInfo, removeDiskSupport, 196);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isPrebootVisible, 200);
KRA_FIELD_AT(_KRA_EndDeviceInfo, ledState, 204);
KRA_FIELD_AT(_KRA_EndDeviceInfo, SystemIoBusNumber, 208);
KRA_FIELD_AT(_KRA_EndDeviceInfo, PCISlotNumber, 216);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isx8A, 224);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isx8B, 228);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isR10A, 232);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isR10B, 236);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isVekConnected, 240);
KRA_FIELD_AT(_KRA_EndDeviceInfo, state, 244);
KRA_FIELD_AT(_KRA_EndDeviceInfo, usage, 248);
KRA_FIELD_AT(_KRA_EndDeviceInfo, controllerHandle, 252);
KRA_FIELD_AT(_KRA_EndDeviceInfo, currentSpeed, 256);
KRA_FIELD_AT(_KRA_EndDeviceInfo, hasNCQSupport, 260);
KRA_FIELD_AT(_KRA_EndDeviceInfo, ncqDepth, 264);
KRA_FIELD_AT(_KRA_EndDeviceInfo, hasPartition, 268);
KRA_FIELD_AT(_KRA_EndDeviceInfo, hasSpaceForMetadata, 272);
KRA_FIELD_AT(_KRA_EndDeviceInfo, partitionTableType, 276);
KRA_FIELD_AT(_KRA_EndDeviceInfo, logSectorSize, 280);
KRA_FIELD_AT(_KRA_EndDeviceInfo, physSectorSize, 284);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isSSD, 288);
KRA_FIELD_AT(_KRA_EndDeviceInfo, isMasterDisk, 292);
KRA_FIELD_AT(_KRA_EndDeviceInfo, diskSecuritySetting, 296);
