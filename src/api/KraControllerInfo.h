// What the C API reports about one controller. Flags are words holding 0 or 1.
#pragma once

#include "KraVersionInfo.h"
#include "RecordLayout.h"
#include "ZulAddress.h"
#include "ZulHardwareVersion.h"

#include <cstdint>

// Values of controllerType (2 is never reported).
enum _KRA_ControllerType : std::uint32_t {
    // Stays in the cleared record when the controller's kind matches no case of fillClassPart.
    KraControllerTypeUnknown = 0,
    KraControllerTypeAhci = 1,
    KraControllerTypeNvme = 3,
    // Spanning controllers get a fixed name instead of one looked up by device id.
    KraControllerTypeSpanning = 4,
};

// Values of controllerFamily.
enum _KRA_ControllerFamily : std::uint32_t {
    KraControllerFamilyOther = 0, // NVMe controllers and unknown classes
    KraControllerFamilySata = 1,
    // Told from plain SATA by the PCI device id alone.
    KraControllerFamilySecondarySata = 2,
    KraControllerFamilySpanning = 3,
};

// fillControllerInfo clears the whole record and fills it in stages, so after an error the stages
// not reached read as 0. The support words have several sources, among them constants, feature
// bits of the driver and feature bits tested in driver and option ROM together, so fields with
// similar names can differ.
struct _KRA_ControllerInfo {
    std::uint32_t controllerHandle;
    _ZUL_Address controllerAddress;
    char controllerName[256];
    // Set together with hardwareVer, before controllerName and supportsRaid, which are derived
    // from the two.
    std::uint32_t controllerType;
    // Key for the RAID info lookup that supplies totalSupportedDisks.
    std::uint32_t raidInfoHandle;
    char driverVer[32];
    char prebootManagerVer[32];
    _ZUL_HardwareVersion hardwareVer;
    std::uint32_t prebootManagerLoaded;
    std::uint32_t twoTbVolumePrebootSupport;
    // Uses the same feature bit as supportsTwoTbDisks, but looks at the option ROM as well as the
    // driver.
    std::uint32_t twoTbDiskPrebootSupport;
    std::uint32_t disableESataSpanning;
    std::uint32_t xorSupported;
    std::uint32_t nvsramSupported;
    // A constant 1; supportsLocateLed carries the driver's feature bit.
    std::uint32_t phyLocateSupport;
    std::uint32_t phyRemoveDiskSupport;
    // A constant 0, whatever supportsUnlock says.
    std::uint32_t diskUnlockSupport;
    std::uint32_t assignStoragePoolSupport;
    std::uint32_t markAsNormalSupport;
    std::uint32_t volumeDeleteSupport;
    std::uint32_t arrayCreateSupport;
    std::uint32_t raidLevelModifySupport;
    std::uint32_t volumeRenameSupport;
    std::uint32_t addDisksToArraySupport;
    std::uint32_t volumeSetCachePolicySupport;
    std::uint32_t volumeCancelVerifySupport;
    // Starts at 1 and is cleared when the controller offers none of RAID 1, 5 and 10.
    std::uint32_t markAsSpareSupport;
    // Starts at 1 for AHCI controllers only and is cleared unless driver and option ROM both have
    // the feature.
    std::uint32_t readPatrolSupport;
    // The policy value as read, kept even if readPatrolSupport is cleared; 0 also stands for a
    // failed read.
    std::uint32_t readPatrolEnabled;
    std::uint32_t rohiSupport;
    std::uint32_t rohiEnabled;
    std::uint32_t controllerFamily;
    // 1 when the system metric is non-zero, which on Windows means a safe-mode start.
    std::uint32_t isCleanBoot;
    _KRA_VersionInfo driverVersionInfo;
    _KRA_VersionInfo preBootMgrVersionInfo;
    std::uint32_t totalNumberOfPorts;
    std::uint32_t totalSupportedDisks;
    std::uint32_t supportsUnlock;
    std::uint32_t supportsLocateLed;
    std::uint32_t supportsRemoveDisk;
    std::uint32_t enableCoercion;
    std::uint32_t supportsZpodd;
    std::uint32_t supportsTwoTbDisks;
    std::uint32_t commonFeatureBit25;
    // Derived from PCI subclass 4 or 7, or from the NVMe or spanning type whatever the subclass.
    std::uint32_t supportsRaid;
    std::uint32_t prebootType;
};

// The fields follow one another without padding, as the text lengths are multiples of 4. For
// example, controllerName starts at 20 and takes 256 bytes, which puts controllerType at 276.
// Inserting a field shifts the later offsets for callers.
KRA_RECORD_SIZE(_KRA_ControllerInfo, 536);
KRA_FIELD_AT(_KRA_ControllerInfo, controllerHandle, 0);
KRA_FIELD_AT(_KRA_ControllerInfo, controllerAddress, 4);
KRA_FIELD_AT(_KRA_ControllerInfo, controllerName, 20);
KRA_FIELD_AT(_KRA_ControllerInfo, controllerType, 276);
KRA_FIELD_AT(_KRA_ControllerInfo, raidInfoHandle, 280);
KRA_FIELD_AT(_KRA_ControllerInfo, driverVer, 284);
KRA_FIELD_AT(_KRA_ControllerInfo, prebootManagerVer, 316);
KRA_FIELD_AT(_KRA_ControllerInfo, hardwareVer, 348);
KRA_FIELD_AT(_KRA_ControllerInfo, prebootManagerLoaded, 360);
KRA_FIELD_AT(_KRA_ControllerInfo, twoTbVolumePrebootSupport, 364);
KRA_FIELD_AT(_KRA_ControllerInfo, twoTbDiskPrebootSupport, 368);
KRA_FIELD_AT(_KRA_ControllerInfo, disableESataSpanning, 372);
KRA_FIELD_AT(_KRA_ControllerInfo, xorSupported, 376);
KRA_FIELD_AT(_KRA_ControllerInfo, nvsramSupported, 380);
KRA_FIELD_AT(_KRA_ControllerInfo, phyLocateSupport, 384);
KRA_FIELD_AT(_KRA_ControllerInfo, phyRemoveDiskSupport, 388);
KRA_FIELD_AT(_KRA_ControllerInfo, diskUnlockSupport, 392);
KRA_FIELD_AT(_KRA_ControllerInfo, assignStoragePoolSupport, 396);
KRA_FIELD_AT(_KRA_ControllerInfo, markAsNormalSupport, 400);
KRA_FIELD_AT(_KRA_ControllerInfo, volumeDeleteSupport, 404);
KRA_FIELD_AT(_KRA_ControllerInfo, arrayCreateSupport, 408);
KRA_FIELD_AT(_KRA_ControllerInfo, raidLevelModifySupport, 412);
KRA_FIELD_AT(_KRA_ControllerInfo, volumeRenameSupport, 416);
KRA_FIELD_AT(_KRA_ControllerInfo, addDisksToArraySupport, 420);
KRA_FIELD_AT(_KRA_ControllerInfo, volumeSetCachePolicySupport, 424);
KRA_FIELD_AT(_KRA_ControllerInfo, volumeCancelVerifySupport, 428);
KRA_FIELD_AT(_KRA_ControllerInfo, markAsSpareSupport, 432);
KRA_FIELD_AT(_KRA_ControllerInfo, readPatrolSupport, 436);
KRA_FIELD_AT(_KRA_ControllerInfo, readPatrolEnabled, 440);
KRA_FIELD_AT(_KRA_ControllerInfo, rohiSupport, 444);
KRA_FIELD_AT(_KRA_ControllerInfo, rohiEnabled, 448);
KRA_FIELD_AT(_KRA_ControllerInfo, controllerFamily, 452);
KRA_FIELD_AT(_KRA_ControllerInfo, isCleanBoot, 456);
KRA_FIELD_AT(_KRA_ControllerInfo, driverVersionInfo, 460);
KRA_FIELD_AT(_KRA_ControllerInfo, preBootMgrVersionInfo, 476);
KRA_FIELD_AT(_KRA_ControllerInfo, totalNumberOfPorts, 492);
KRA_FIELD_AT(_KRA_ControllerInfo, totalSupportedDisks, 496);
KRA_FIELD_AT(_KRA_ControllerInfo, supportsUnlock, 500);
KRA_FIELD_AT(_KRA_ControllerInfo, supportsLocateLed, 504);
KRA_FIELD_AT(_KRA_ControllerInfo, supportsRemoveDisk, 508);
KRA_FIELD_AT(_KRA_ControllerInfo, enableCoercion, 512);
KRA_FIELD_AT(_KRA_ControllerInfo, supportsZpodd, 516);
KRA_FIELD_AT(_KRA_ControllerInfo, supportsTwoTbDisks, 520);
KRA_FIELD_AT(_KRA_ControllerInfo, commonFeatureBit25, 524);
KRA_FIELD_AT(_KRA_ControllerInfo, supportsRaid, 528);
KRA_FIELD_AT(_KRA_ControllerInfo, prebootType, 532);
