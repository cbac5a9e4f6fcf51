// What the C API reports about one RAID volume. Flags are words holding 0 or 1;
// levels are _KRA_RaidLevel values and strip sizes _ZUL_StripSize values.
#pragma once

#include "RecordLayout.h"

#include <cstdint>

// The volume states the C API reports.
enum _KRA_VolumeState : std::uint32_t {
    // These numbers are not the state codes of the volume record; volumeStateOfCode translates
    // them, so raw code 1 is reported as 10 and raw code 10 as 7.
    KraVolumeStateUnknown = 0,
    KraVolumeStateNormal = 1,
    KraVolumeStateDegraded = 2,
    KraVolumeStateFailed = 3,
    KraVolumeStateInitializing = 4,
    KraVolumeStateRebuilding = 5,
    KraVolumeStateVerifying = 6,
    KraVolumeStateVerifyingAndFix = 7,
    KraVolumeStateGeneralMigration = 8,
    // Comes from a flag of the volume record rather than from a state code, and replaces whatever
    // state the code gave.
    KraVolumeStateLocked = 9,
    KraVolumeStateUninitialized = 10,
    KraVolumeStateUnknownMapState = 11,
    KraVolumeStateStateChanging = 12,
    KraVolumeStateDiskReplace = 13,
    KraVolumeStateUnknownMigrType = 14,
    KraVolumeStateBrokenClone = 15,
    // Derived, not read: mapVolumeState reports it for an otherwise normal non-redundant volume
    // once a member disk has failed.
    KraVolumeStateNonRedundantVolumeFailedDisk = 16,
};

// Numbered differently from the raw cache mode: raw mode 1 is write-back, which is 3 here.
enum _KRA_VolumeCachePolicy : std::uint32_t {
    KraVolumeCachePolicyUnknown = 0,
    KraVolumeCachePolicyOff = 1,
    KraVolumeCachePolicyWriteThrough = 2,
    KraVolumeCachePolicyWriteBack = 3,
};

// RAID write-hole protection.
enum _KRA_RwhMode : std::uint32_t {
    KraRwhModeOff = 0,
    KraRwhModeDistributed = 1,
    KraRwhModeJournalingDrive = 2,
    // Stands for a raw code outside 0 to 5. A record that was only zeroed reads as KraRwhModeOff
    // instead, because that is 0.
    KraRwhModeInvalid = 3,
};

// Synchronisation of a recovery volume.
enum _KRA_MeboSyncSetting : std::uint32_t {
    KraMeboSyncInvalid = 0,
    KraMeboSyncManual = 1,
    KraMeboSyncAutomatic = 2,
};

// fillVolumeInfo zeroes the whole record first, so a field it cannot fill reads as 0.
struct _KRA_VolumeInfo {
    std::uint32_t volumeHandle;
    // 0 when the volume has no array; the member walks in KraVolumeQueries.cpp then find no disk.
    std::uint32_t arrayHandle;
    std::uint32_t arrayOrdinal;
    // Both texts hold up to 16 characters and a terminator. They end at 12 + 17 + 17 = 46, so two
    // padding bytes precede zulState at 48.
    char deviceSerialNumber[17];
    char volumeName[17];
    std::uint32_t zulState;
    std::uint32_t zulRaidLevel;
    std::uint64_t totalSize; // bytes
    std::uint32_t stripSize;
    std::uint32_t numDisks;
    // A fraction of the 32-bit range, not a percentage: half done is about 2^31.
    std::uint32_t migrProgress;
    std::uint32_t cachePolicy;
    std::uint32_t zulRwhMode;
    std::uint32_t systemVolume;
    std::uint32_t bootableVolume;
    std::uint32_t migrating;
    std::uint32_t initialized;
    std::uint32_t verifyErrors;
    std::uint32_t verifyBadBlocks;
    std::uint32_t logicalSectorSize;
    std::uint32_t physicalSectorSize;
    // 0 when the configuration names no journaling drive or no disk with its serial is found.
    std::uint32_t journalingDriveHandle;
    std::uint32_t kraVolumeState;
    std::uint32_t kraRaidLevel;
    std::uint32_t controllerHandle;
    std::uint32_t meboSyncSetting;
    std::uint32_t isNvCache;
    std::uint32_t isAccelerated;
    std::uint32_t isExtraSpaceVol;
};

// The last field ends at 144 + 4 = 148; the 8-byte alignment of totalSize rounds the size up to
// 152.
KRA_RECORD_SIZE(_KRA_VolumeInfo, 152);
KRA_FIELD_AT(_KRA_VolumeInfo, volumeHandle, 0);
KRA_FIELD_AT(_KRA_VolumeInfo, arrayHandle, 4);
KRA_FIELD_AT(_KRA_VolumeInfo, arrayOrdinal, 8);
KRA_FIELD_AT(_KRA_VolumeInfo, deviceSerialNumber, 12);
KRA_FIELD_AT(_KRA_VolumeInfo, volumeName, 29);
KRA_FIELD_AT(_KRA_VolumeInfo, zulState, 48);
KRA_FIELD_AT(_KRA_VolumeInfo, zulRaidLevel, 52);
KRA_FIELD_AT(_KRA_VolumeInfo, totalSize, 56);
KRA_FIELD_AT(_KRA_VolumeInfo, stripSize, 64);
KRA_FIELD_AT(_KRA_VolumeInfo, numDisks, 68);
KRA_FIELD_AT(_KRA_VolumeInfo, migrProgress, 72);
KRA_FIELD_AT(_KRA_VolumeInfo, cachePolicy, 76);
KRA_FIELD_AT(_KRA_VolumeInfo, zulRwhMode, 80);
KRA_FIELD_AT(_KRA_VolumeInfo, systemVolume, 84);
KRA_FIELD_AT(_KRA_VolumeInfo, bootableVolume, 88);
KRA_FIELD_AT(_KRA_VolumeInfo, migrating, 92);
KRA_FIELD_AT(_KRA_VolumeInfo, initialized, 96);
KRA_FIELD_AT(_KRA_VolumeInfo, verifyErrors, 100);
KRA_FIELD_AT(_KRA_VolumeInfo, verifyBadBlocks, 104);
KRA_FIELD_AT(_KRA_VolumeInfo, logicalSectorSize, 108);
KRA_FIELD_AT(_KRA_VolumeInfo, physicalSectorSize, 112);
KRA_FIELD_AT(_KRA_VolumeInfo, journalingDriveHandle, 116);
KRA_FIELD_AT(_KRA_VolumeInfo, kraVolumeState, 120);
KRA_FIELD_AT(_KRA_VolumeInfo, kraRaidLevel, 124);
KRA_FIELD_AT(_KRA_VolumeInfo, controllerHandle, 128);
KRA_FIELD_AT(_KRA_VolumeInfo, meboSyncSetting, 132);
KRA_FIELD_AT(_KRA_VolumeInfo, isNvCache, 136);
KRA_FIELD_AT(_KRA_VolumeInfo, isAccelerated, 140);
KRA_FIELD_AT(_KRA_VolumeInfo, isExtraSpaceVol, 144);
