// Every field of every record of the picture as a table of (name, value as
// text), so that two records of a kind compare field by field and a difference
// names its field.
#pragma once

#include "facade/ManagedArrayInfo.h"
#include "facade/ManagedControllerInfo.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedPhyInfo.h"
#include "facade/ManagedPortInfo.h"
#include "facade/ManagedRaidInfo.h"
#include "facade/ManagedStorageFilterInfo.h"
#include "facade/ManagedSystemInfo.h"
#include "facade/ManagedVolumeInfo.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace RecordFields {

using namespace AxoData;

// Turns facade records into text so that tests can compare them and see which field differs. Each
// record type has a table of field names and readers; Describe() walks the table and writes one
// line per field, while the Text() overloads render the single values. A field that points to
// another record is rendered through that record's own table, so nesting works by recursion. The
// overloads and tables have to be declared before the code that uses them, which fixes the order
// of the definitions here.
template <typename Value> std::string Text(const Value& value) {
    // Flags are tested first because std::to_string would turn them into 1 and 0, which look like
    // counts.
    if constexpr (std::is_same_v<Value, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_enum_v<Value>) {
        // std::to_string takes no scoped enum, so the value is widened to a signed 64-bit integer
        // first. The text shows the number, not the enumerator's name.
        return std::to_string(static_cast<std::int64_t>(value));
    } else {
        // What is left must be a plain number. A type with no overload of its own ends up here and
        // fails to compile, which is how a new kind of field makes itself known.
        return std::to_string(value);
    }
}

// Being a plain function, this overload wins over the general template for UTF-16 strings.
inline std::string Text(const std::u16string& text) {
    std::string narrow;
    for (char16_t unit : text) {
        // Units below 0x80 are kept as they are. Others become a backslash, a u and the unit's
        // value in decimal, so 0xE9 ends in 233. The loop goes by code units, so a character
        // outside the basic plane yields two such escapes.
        narrow += unit < 0x80 ? std::string(1, static_cast<char>(unit)) : "\\u" + std::to_string(unit);
    }
    // The quotes make an empty string visible and show leading or trailing spaces.
    return '"' + narrow + '"';
}

// Declared ahead of its definition because the vector overload below calls Text() on elements that
// may be shared pointers. Without this line the general template would be chosen for them and fail
// to compile.
template <typename Record> std::string Text(const std::shared_ptr<Record>& record);
// Writes the elements in their stored order with a space after each: 1 and 2 give "[1 2 ]", and an
// empty vector gives "[]". Two vectors with the same elements in another order therefore compare
// as different.
template <typename Value> std::string Text(const std::vector<Value>& values) {
    std::string text = "[";
    for (const Value& value : values) {
        text += Text(value) + " ";
    }
    return text + "]";
}

template <typename Record>
using Table = std::vector<std::pair<const char*, std::function<std::string(const Record&)>>>;

// Each field of the record as "name=value" lines.
template <typename Record> std::string Describe(const Record& record);

#define AXO_FIELD(field)                                                                                     \
    {                                                                                                        \
#field, [](const R& record) { return Text(record.field); }                                           \
    }

// Only declared here: each record type supplies a specialization. Describing a type that has none
// compiles but does not link.
template <typename Record> const Table<Record>& TableOf();

template <> inline const Table<managed_ScsiAddress>& TableOf() {
    using R = managed_ScsiAddress;
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid. The other tables work the same way.
    static const Table<R> table = {AXO_FIELD(host), AXO_FIELD(bus), AXO_FIELD(target), AXO_FIELD(lun)};
    return table;
}

template <> inline const Table<managed_Address>& TableOf() {
    using R = managed_Address;
    // The one field is itself a record, so its text is nested. An address with bus 1 and target 2
    // reads "(scsiAddress=(host=0 bus=1 target=2 lun=0 ) )".
    static const Table<R> table = {AXO_FIELD(scsiAddress)};
    return table;
}

template <> inline const Table<managed_VersionInfo>& TableOf() {
    using R = managed_VersionInfo;
    static const Table<R> table = {AXO_FIELD(majorVersion), AXO_FIELD(minorVersion), AXO_FIELD(hotFixNum),
                                   AXO_FIELD(buildNum)};
    return table;
}

template <> inline const Table<managed_HardwareVersion>& TableOf() {
    using R = managed_HardwareVersion;
    static const Table<R> table = {AXO_FIELD(vendorId),     AXO_FIELD(deviceId),
                                   AXO_FIELD(subSystemId),  AXO_FIELD(hardwareRevisionId),
                                   AXO_FIELD(subClassCode), AXO_FIELD(subVendorId)};
    return table;
}

template <> inline const Table<managed_SystemInfo>& TableOf() {
    using R = managed_SystemInfo;
    static const Table<R> table = {
        AXO_FIELD(interfaceVersionMajor),
        AXO_FIELD(interfaceVersionMinor),
        AXO_FIELD(libraryVersion),
        AXO_FIELD(maxSessions),
        AXO_FIELD(setVolCacheSizeSupport),
        AXO_FIELD(passthroughCommandSupport),
        AXO_FIELD(libraryVersionInfo),
        AXO_FIELD(isEnterprise),
        AXO_FIELD(isEmailDisabled),
        AXO_FIELD(isReadPatrolEnabled),
        AXO_FIELD(isHoxEnabled),
        AXO_FIELD(isNvmeEnabled),
        AXO_FIELD(isVolumeWriteBackCacheEnabled),
        AXO_FIELD(isCloseRaidWriteHoleEnabled),
    };
    return table;
}

template <> inline const Table<managed_StorageFilterInfo>& TableOf() {
    using R = managed_StorageFilterInfo;
    static const Table<R> table = {AXO_FIELD(isPresent)};
    return table;
}

template <> inline const Table<managed_ControllerInfo>& TableOf() {
    using R = managed_ControllerInfo;
    static const Table<R> table = {
        AXO_FIELD(controllerHandle),
        AXO_FIELD(controllerAddress),
        AXO_FIELD(controllerName),
        AXO_FIELD(controllerType),
        AXO_FIELD(raidInfoHandle),
        AXO_FIELD(driverVer),
        AXO_FIELD(prebootManagerVer),
        AXO_FIELD(hardwareVer),
        AXO_FIELD(prebootManagerLoaded),
        AXO_FIELD(twoTbVolumePrebootSupport),
        AXO_FIELD(twoTbDiskPrebootSupport),
        AXO_FIELD(disableESataSpanning),
        AXO_FIELD(xorSupported),
        AXO_FIELD(nvsramSupported),
        AXO_FIELD(phyLocateSupport),
        AXO_FIELD(phyRemoveDiskSupport),
        AXO_FIELD(diskUnlockSupport),
        AXO_FIELD(assignStoragePoolSupport),
        AXO_FIELD(markAsNormalSupport),
        AXO_FIELD(volumeDeleteSupport),
        AXO_FIELD(arrayCreateSupport),
        AXO_FIELD(raidLevelModifySupport),
        AXO_FIELD(volumeRenameSupport),
        AXO_FIELD(addDisksToArraySupport),
        AXO_FIELD(volumeSetCachePolicySupport),
        AXO_FIELD(volumeCancelVerifySupport),
        AXO_FIELD(markAsSpareSupport),
        AXO_FIELD(readPatrolSupport),
        AXO_FIELD(readPatrolEnabled),
        AXO_FIELD(rohiSupport),
        AXO_FIELD(rohiEnabled),
        AXO_FIELD(driverVersionInfo),
        AXO_FIELD(preBootMgrVersionInfo),
        AXO_FIELD(totalNumberOfPorts),
        AXO_FIELD(totalSupportedDisks),
        AXO_FIELD(supportsUnlock),
        AXO_FIELD(supportsLocateLed),
        AXO_FIELD(supportsRemoveDisk),
        AXO_FIELD(enableCoercion),
        AXO_FIELD(supportsZpodd),
        AXO_FIELD(supportsTwoTbDisks),
        AXO_FIELD(supportsRaid),
        AXO_FIELD(prebootType),
    };
    return table;
}

template <> inline const Table<managed_PortInfo>& TableOf() {
    using R = managed_PortInfo;
    static const Table<R> table = {AXO_FIELD(portHandle),        AXO_FIELD(portAddress),
                                   AXO_FIELD(numPhys),           AXO_FIELD(localDeviceType),
                                   AXO_FIELD(localDeviceHandle), AXO_FIELD(connectedToPort)};
    return table;
}

template <> inline const Table<managed_PhyPerformanceCounts>& TableOf() {
    using R = managed_PhyPerformanceCounts;
    static const Table<R> table = {
        AXO_FIELD(invalildDWORDsCount),
        AXO_FIELD(receivedFramesCount),
        AXO_FIELD(transmittedFramesCount),
        AXO_FIELD(receivedDWORDsCount),
        AXO_FIELD(transmittedDWORDsCount),
        AXO_FIELD(syncLostCount),
        AXO_FIELD(runningDisparityErrorsCount),
        AXO_FIELD(crcErrorsCount),
        AXO_FIELD(shortFramesReceivedCount),
        AXO_FIELD(doneFrameReceivedCount),
        AXO_FIELD(phyResetCount),
    };
    return table;
}

template <> inline const Table<managed_PhyInfo>& TableOf() {
    using R = managed_PhyInfo;
    static const Table<R> table = {
        AXO_FIELD(controllerHandle),
        AXO_FIELD(phyHandle),
        AXO_FIELD(phyAddress),
        AXO_FIELD(phyNumber),
        AXO_FIELD(protocol),
        AXO_FIELD(associatedPort),
        AXO_FIELD(deviceType),
        AXO_FIELD(deviceHandle),
        AXO_FIELD(isExternal),
        AXO_FIELD(hotPlugCap),
        AXO_FIELD(hasInterLock),
        AXO_FIELD(hasColdPresenceDetection),
        AXO_FIELD(isPopulated),
        AXO_FIELD(hasPortMultiplierAttached),
        AXO_FIELD(minHWLinkSpeed),
        AXO_FIELD(maxHWLinkSpeed),
        AXO_FIELD(minLinkSpeed),
        AXO_FIELD(maxLinkSpeed),
        AXO_FIELD(negotiatedLinkSpeed),
        AXO_FIELD(phyPerformanceCounts),
        AXO_FIELD(linkWidth),
    };
    return table;
}

template <> inline const Table<managed_ArrayInfo>& TableOf() {
    using R = managed_ArrayInfo;
    static const Table<R> table = {AXO_FIELD(arrayHandle),
                                   AXO_FIELD(controllerHandle),
                                   AXO_FIELD(name),
                                   AXO_FIELD(state),
                                   AXO_FIELD(totalSize),
                                   AXO_FIELD(freeSize),
                                   AXO_FIELD(writeCachePolicy),
                                   AXO_FIELD(numDisks),
                                   AXO_FIELD(numVolumes),
                                   AXO_FIELD(minDiskSize)};
    return table;
}

template <> inline const Table<managed_MigrationInfo>& TableOf() {
    using R = managed_MigrationInfo;
    // This table stands before that of the RAID level, whose supportedMigrations list renders its
    // elements through it.
    static const Table<R> table = {AXO_FIELD(raidLevel), AXO_FIELD(diskAddRequired)};
    return table;
}

template <> inline const Table<managed_RaidLevelInfo>& TableOf() {
    using R = managed_RaidLevelInfo;
    static const Table<R> table = {
        AXO_FIELD(raidLevel),
        AXO_FIELD(minDisks),
        AXO_FIELD(maxDisks),
        AXO_FIELD(defaultStripSize),
        AXO_FIELD(migrSupport),
        AXO_FIELD(migrDiskAdd),
        AXO_FIELD(defaultDomain),
        AXO_FIELD(isRedundant),
        AXO_FIELD(evenDiskCount),
        AXO_FIELD(oddDiskCount),
        AXO_FIELD(sizeAlgorithm),
        AXO_FIELD(quarnSsdDefStripSize),
        AXO_FIELD(stripSizesSupported),
        AXO_FIELD(supportedMigrations),
        AXO_FIELD(rwhSupported),
        AXO_FIELD(isSupported),
        AXO_FIELD(isCreated),
    };
    return table;
}

// A plain overload for the one map type in use. It must precede the RAID-info table, whose reader
// would otherwise pick the general template and fail to compile.
inline std::string Text(const std::map<managed_RaidLevel, std::shared_ptr<managed_RaidLevelInfo>>& levels) {
    std::string text = "{";
    // A map iterates in ascending key order, so the text does not depend on the order of
    // insertion. The key is written beside the record's own raidLevel, which makes a mismatch
    // between the two visible.
    for (const auto& [level, info] : levels) {
        text += Text(level) + ": " + Text(info) + " ";
    }
    return text + "}";
}

template <> inline const Table<managed_RaidInfo>& TableOf() {
    using R = managed_RaidInfo;
    static const Table<R> table = {
        AXO_FIELD(raidHandle),
        AXO_FIELD(maxDisksPerArray),
        AXO_FIELD(maxRaidDisksSupported),
        AXO_FIELD(maxVolumesPerArray),
        AXO_FIELD(maxVolumesPerHba),
        AXO_FIELD(raidEnabled),
        AXO_FIELD(supportsGlobalSpare),
        AXO_FIELD(supportsDedicatedSpare),
        AXO_FIELD(supportsCreateFromExisting),
        AXO_FIELD(supportsEmptyArrays),
        AXO_FIELD(raidLevelInfo),
    };
    return table;
}

template <> inline const Table<managed_EndDeviceInfo>& TableOf() {
    using R = managed_EndDeviceInfo;
    static const Table<R> table = {
        AXO_FIELD(endDeviceHandle),
        AXO_FIELD(controllerHandle),
        AXO_FIELD(endDeviceState),
        AXO_FIELD(endDeviceAddress),
        AXO_FIELD(deviceType),
        AXO_FIELD(raidInfoHandle),
        AXO_FIELD(arrayHandle),
        AXO_FIELD(slotAddress),
        AXO_FIELD(storagePool),
        AXO_FIELD(serialNo),
        AXO_FIELD(model),
        AXO_FIELD(firmware),
        AXO_FIELD(diskType),
        AXO_FIELD(state),
        AXO_FIELD(usage),
        AXO_FIELD(totalSize),
        AXO_FIELD(blockSize),
        AXO_FIELD(blockTotal),
        AXO_FIELD(blockFree),
        AXO_FIELD(writeCachePolicy),
        AXO_FIELD(systemDisk),
        AXO_FIELD(slotNumber),
        AXO_FIELD(currentSpeed),
        AXO_FIELD(hasNCQSupport),
        AXO_FIELD(ncqDepth),
        AXO_FIELD(hasPartition),
        AXO_FIELD(partitionTableType),
        AXO_FIELD(hasSpaceForMetadata),
        AXO_FIELD(logSectorSize),
        AXO_FIELD(physSectorSize),
        AXO_FIELD(isSSD),
        AXO_FIELD(isx8A),
        AXO_FIELD(isx8B),
        AXO_FIELD(isR10A),
        AXO_FIELD(isR10B),
        AXO_FIELD(isVekConnected),
        AXO_FIELD(locateLEDSupport),
        AXO_FIELD(removeDiskSupport),
        AXO_FIELD(isPrebootVisible),
        AXO_FIELD(isMasterDisk),
        AXO_FIELD(diskSecuritySetting),
        AXO_FIELD(ledState),
        AXO_FIELD(PCISlotNumber),
        AXO_FIELD(SystemIoBusNumber),
    };
    return table;
}

template <> inline const Table<managed_VolumeInfo>& TableOf() {
    using R = managed_VolumeInfo;
    static const Table<R> table = {
        AXO_FIELD(volumeHandle),       AXO_FIELD(controllerHandle),
        AXO_FIELD(arrayHandle),        AXO_FIELD(arrayOrdinal),
        AXO_FIELD(volumeName),         AXO_FIELD(kraVolumeState),
        AXO_FIELD(kraRaidLevel),       AXO_FIELD(zulState),
        AXO_FIELD(zulRaidLevel),       AXO_FIELD(totalSize),
        AXO_FIELD(stripSize),          AXO_FIELD(zulRwhMode),
        AXO_FIELD(numDisks),           AXO_FIELD(migrProgress),
        AXO_FIELD(cachePolicy),        AXO_FIELD(systemVolume),
        AXO_FIELD(bootableVolume),     AXO_FIELD(migrating),
        AXO_FIELD(initialized),        AXO_FIELD(verifyErrors),
        AXO_FIELD(verifyBadBlocks),    AXO_FIELD(logicalSectorSize),
        AXO_FIELD(physicalSectorSize), AXO_FIELD(meboSyncSetting),
        AXO_FIELD(isNvCache),          AXO_FIELD(isAccelerated),
        AXO_FIELD(isExtraSpaceVol),    AXO_FIELD(journalingDriveHandle),
    };
    return table;
}

#undef AXO_FIELD

// Gives one line per field in table order, such as "host=0" and then "bus=1" for a SCSI address.
// Nested records stay on their field's line because their parts are joined by spaces, which lets a
// line-by-line comparison name the outer field.
template <typename Record> std::string Describe(const Record& record) {
    std::string text;
    for (const auto& [name, value] : TableOf<Record>()) {
        text += std::string(name) + "=" + value(record) + "\n";
    }
    return text;
}

template <typename Record> std::string Text(const std::shared_ptr<Record>& record) {
    // A missing record reads "null" with no parentheses, so it differs from a record that exists
    // with all fields at their defaults.
    if (record == nullptr) {
        return "null";
    }
    std::string text = "(";
    // Each reader may call Text() again for a nested pointer, so this goes as deep as the records
    // do.
    for (const auto& [name, value] : TableOf<Record>()) {
        text += std::string(name) + "=" + value(*record) + " ";
    }
    return text + ")";
}

} // namespace RecordFields
