// The enumerations of the facade's records and action parameters. Their values
// are the C API's values: a record's enumeration field carries the native number
// unchanged, whether or not it names a member.
#pragma once

#include <cstdint>

namespace AxoData {

// Gives the facade's records and actions typed names for 32-bit numbers. Each enumeration fixes
// std::int32_t as its underlying type, so a number without a member can still be held, and a
// switch over one needs a default branch. Records start their enumeration fields at 0, which
// usually names an unknown, invalid or empty value. In managed_RaidWriteHole and
// managed_RaidSizeAlgorithm, however, 0 is a real setting, so there an unfilled field looks like a
// reported one.
enum class managed_ArrayState : std::int32_t {
    ArrayStateUnknown = 0,
    ArrayStateNormal = 1,
    ArrayStateBusy = 2,
};

enum class managed_ControllerType : std::int32_t {
    ControllerTypeUnknown = 0,
    ControllerTypeAHCI = 1,
    ControllerTypeSCU = 2,
    ControllerTypeNVME = 3,
    ControllerTypeHOX = 4,
};

// Tells a controller from an end device in a phy record. It is not managed_EndDeviceType, where 2
// means non-disk storage rather than an end device.
enum class managed_DeviceType : std::int32_t {
    DeviceTypeUnknown = 0,
    DeviceTypeController = 1,
    DeviceTypeEndDevice = 2,
};

enum class managed_DiskState : std::int32_t {
    DiskStateUnknown = 0,
    DiskStateOffline = 1,
    DiskStateMissing = 2,
    DiskStateFailed = 3,
    DiskStateSmartEventTriggered = 4,
    DiskStateConfigIsUprev = 5,
    DiskStateNormal = 6,
    DiskStateLocked = 7,
    DiskStateManualOffline = 8,
    DiskStateUnsupported = 9,
    DiskStateIncompatible = 10,
};

// Repeats the names and values of managed_DiskState. The end device converter casts one native
// number to both types, so a member added to one belongs in the other too.
enum class managed_EndDeviceStateInfo : std::int32_t {
    DiskStateUnknown = 0,
    DiskStateOffline = 1,
    DiskStateMissing = 2,
    DiskStateFailed = 3,
    DiskStateSmartEventTriggered = 4,
    DiskStateConfigIsUprev = 5,
    DiskStateNormal = 6,
    DiskStateLocked = 7,
    DiskStateManualOffline = 8,
    DiskStateUnsupported = 9,
    DiskStateIncompatible = 10,
};

// The numbers do not line up with managed_ControllerType: NVME is 2 here but 3 there, and HOX is 3
// here but 4 there. A cast between the two would give the wrong kind.
enum class managed_DiskType : std::int32_t {
    DiskTypeUnknown = 0,
    DiskTypeSATA = 1,
    DiskTypeNVME = 2,
    DiskTypeHOX = 3,
};

enum class managed_DiskUsage : std::int32_t {
    DiskUsageUnknown = 0,
    DiskUsageArrayMember = 1,
    DiskUsagePassThru = 2,
    DiskUsageOfflineArray = 3,
    DiskUsageSpare = 4,
    DiskUsageArrayMemberReadOnlyMount = 5,
    DiskUsagePassThruReadOnlyMount = 6,
    // Listed before 7, so the order of the lines is not the order of the values. The explicit
    // numbers are what count.
    DiskUsageAccelerated = 8,
    DiskUsageJournaling = 7,
};

enum class managed_EndDeviceType : std::int32_t {
    EndDeviceTypeUnknown = 0,
    EndDeviceTypeDisk = 1,
    EndDeviceTypeNonDiskStorage = 2,
    EndDeviceTypeNonStorage = 3,
};

enum class managed_PhyProtocol : std::int32_t {
    PhyProtocolUnknown = 0,
    PhyProtocolSATA = 1,
    PhyProtocolSMP = 2,
    PhyProtocolSTP = 3,
    PhyProtocolSSP = 4,
    PhyProtocolNVME = 5,
};

// The values identify a speed and do not measure it. PhySpeed_16_0_GEN4 is 7 and sits between
// PhySpeed_PCI_GEN3 (6) and PhySpeed_PCI_GEN4 (8), so comparing numbers across the two groups does
// not tell which link is faster.
enum class managed_PhySpeed : std::int32_t {
    PhySpeedUnknown = 0,
    PhySpeed_1_5_GEN1 = 1,
    PhySpeed_3_0_GEN2 = 2,
    PhySpeed_6_0_GEN3 = 3,
    PhySpeed_PCI_GEN1 = 4,
    PhySpeed_PCI_GEN2 = 5,
    PhySpeed_PCI_GEN3 = 6,
    PhySpeed_16_0_GEN4 = 7,
    PhySpeed_PCI_GEN4 = 8,
};

enum class managed_PartitionTableType : std::int32_t {
    PartitionTableTypeUnknown = 0,
    PartitionTableTypeGpt = 1,
    PartitionTableTypeMbr = 2,
};

// Apart from RaidInvalid, each member is a single bit, so levels can be combined in an integer
// mask: Raid0 and Raid1 together give 3, which names no member. The value is not the level's
// number, as Raid5 is 8 and Raid10 is 4.
enum class managed_RaidLevel : std::int32_t {
    RaidInvalid = 0,
    Raid0 = 1,
    Raid1 = 2,
    Raid10 = 4,
    Raid5 = 8,
    Raid6 = 16,
    RaidMebo = 4096,
    Raid1E = 8192,
    Raid3 = 16384,
    Raid30 = 32768,
    Raid50 = 65536,
    Raid60 = 131072,
    RaidSDR0 = 262144,
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, and 0x80000000 would
    // be unsigned and not convert without narrowing. The value is negative, so a test for greater
    // than zero excludes it.
    RaidUnknown = -2147483647 - 1, // bit pattern 0x80000000
};

// Differs from managed_WriteCachePolicy after 1: the number 2 means write-through here, but simply
// on there.
enum class managed_VolumeCachePolicy : std::int32_t {
    VolumeCachePolicyUnknown = 0,
    VolumeCachePolicyOff = 1,
    VolumeCachePolicyWriteThrough = 2,
    VolumeCachePolicyWriteBack = 3,
};

// The value is the strip size in units of 2 kB. StripSize64kB is 32, and 32 times 2 kB is 64 kB;
// StripSize1MB is 512, which gives 1024 kB.
enum class managed_StripSize : std::int32_t {
    StripSizeUnknown = 0,
    StripSize2kB = 1,
    StripSize4kB = 2,
    StripSize8kB = 4,
    StripSize16kB = 8,
    StripSize32kB = 16,
    StripSize64kB = 32,
    StripSize128kB = 64,
    StripSize256kB = 128,
    StripSize512kB = 256,
    StripSize1MB = 512,
    StripSize2MB = 1024,
    StripSize4MB = 2048,
    StripSize8MB = 4096,
    StripSize16MB = 8192,
    StripSize32MB = 16384,
    StripSize64MB = 32768,
};

enum class managed_MeboSyncSetting : std::int32_t {
    MeboInvalidSync = 0,
    MeboManualSync = 1,
    MeboAutomaticSync = 2,
};

// Unlike its neighbours, the invalid member is 3 and not 0, so testing for zero finds the off
// mode.
enum class managed_RaidWriteHole : std::int32_t {
    RaidWriteHoleModeOff = 0,
    RaidWriteHoleModeDistributed = 1,
    RaidWriteHoleModeJournalingDrive = 2,
    RaidWriteHoleModeInvalid = 3,
};

// The digit in a name is not its value: Rsa5 is 2 and Rsa6 is 3.
enum class managed_RaidSizeAlgorithm : std::int32_t {
    Rsa0 = 0,
    Rsa1 = 1,
    Rsa5 = 2,
    Rsa6 = 3,
};

// Off is 1, not 0, so the value must not be tested as a boolean.
enum class managed_WriteCachePolicy : std::int32_t {
    WriteCachePolicyUnknown = 0,
    WriteCachePolicyOff = 1,
    WriteCachePolicyOn = 2,
};

enum class managed_DiskSecuritySetting : std::int32_t {
    DiskSecurityUnknown = 0,
    DiskSecurityNone = 1,
    DiskSecurityHigh = 2,
    DiskSecurityMax = 3,
};

enum class managed_PrebootType : std::int32_t {
    PrebootTypeUnknown = 0,
    PrebootTypeLegacy = 1,
    PrebootTypeEFI = 2,
};

enum class managed_ExpanderType : std::int32_t {
    ExpanderTypeUnknown = 0,
    ExpanderTypeEdge = 1,
    ExpanderTypeFanout = 2,
};

enum class managed_ScopeType : std::int32_t {
    ScopeTypeNone = 0,
    ScopeTypeControllerDirect = 1,
    ScopeTypeControllerAll = 2,
    ScopeTypeRaidInfo = 3,
    ScopeTypeEndDevice = 4,
    ScopeTypePort = 5,
    ScopeTypePhy = 6,
    ScopeTypeArray = 7,
};

// Only 4 and 16 equal their size in megabytes; 1 and 2 name modes, so the value cannot be used
// directly as a size.
enum class managed_VolCacheSize : std::int32_t {
    VolCacheSizeUnknown = 0,
    VolCacheSizeSafeMode = 1,
    VolCacheSizeInbox = 2,
    VolCacheSize4MB = 4,
    VolCacheSize16MB = 16,
};

// Values 17 to 30 are the manual states, and many have a counterpart from 32 on. The distance
// varies: 18 pairs with 32, but 20 with 35, so no fixed offset maps one to the other. Three
// members, 0, 11 and 14, mean different kinds of unknown.
enum class managed_VolumeState : std::int32_t {
    VolumeStateUnknown = 0,
    VolumeStateNormal = 1,
    VolumeStateDegraded = 2,
    VolumeStateFailed = 3,
    VolumeStateInitializing = 4,
    VolumeStateRebuilding = 5,
    VolumeStateVerifying = 6,
    VolumeStateVerifyingAndFix = 7,
    VolumeStateGeneralMigration = 8,
    VolumeStateLocked = 9,
    VolumeStateUninitialized = 10,
    VolumeStateUnknownMapState = 11,
    VolumeStateStateChanging = 12,
    VolumeStateDiskReplace = 13,
    VolumeStateUnknownMigrType = 14,
    VolumeStateBrokenClone = 15,
    VolumeStateNonRedundantVolumeFailedDisk = 16,
    VolumeStateManualNormal = 17,
    VolumeStateManualRecoveryNotPresent = 18,
    VolumeStateManualRecoveryFailed = 19,
    VolumeStateManualSyncing = 20,
    VolumeStateManualNoBackup = 21,
    VolumeStateManualRecoveryNotPresentNoBackup = 22,
    VolumeStateManualRecoveryMounted = 23,
    VolumeStateManualRecoveryInUse = 24,
    VolumeStateManualRecoveryInUseMasterNotPresent = 25,
    VolumeStateManualRecoveryInUseMasterFailed = 26,
    VolumeStateManualRecoveryInUseNoBackup = 27,
    VolumeStateManualRecoveryInUseMasterNotPresentNoBackup = 28,
    VolumeStateManualRecoveryInUseMasterMounted = 29,
    VolumeStateManualReverseSyncing = 30,
    VolumeStateDCPowerSave = 31,
    VolumeStateRecoveryNotPresent = 32,
    VolumeStateRecoveryFailed = 33,
    VolumeStateRecoveryInUse = 34,
    VolumeStateSyncing = 35,
    VolumeStateSyncPausedDCPowerSave = 36,
    VolumeStateRecoveryNotPresentNoBackup = 37,
    VolumeStateRecoveryInUseMasterNotPresent = 38,
    VolumeStateRecoveryInUseMasterFailed = 39,
    VolumeStateReverseSyncing = 40,
    VolumeStateRecoveryInUseDCPowerSave = 41,
    VolumeStateRecoveryInUseMasterNotPresentNoBackup = 42,
};

} // namespace AxoData
