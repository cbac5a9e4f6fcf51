#include "ManagedRaidInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraRaidInfo.h"

namespace AxoData {
namespace {

constexpr managed_RaidLevel raidLevelsAscending[] = {
    managed_RaidLevel::RaidInvalid, managed_RaidLevel::Raid0,       managed_RaidLevel::Raid1,
    managed_RaidLevel::Raid10,      managed_RaidLevel::Raid5,       managed_RaidLevel::Raid6,
    managed_RaidLevel::RaidMebo,    managed_RaidLevel::Raid1E,      managed_RaidLevel::Raid3,
    managed_RaidLevel::Raid30,      managed_RaidLevel::Raid50,      managed_RaidLevel::Raid60,
    managed_RaidLevel::RaidSDR0,    managed_RaidLevel::RaidUnknown,
};

constexpr managed_RaidWriteHole writeHoleModesOffered[] = {
    managed_RaidWriteHole::RaidWriteHoleModeOff,
    managed_RaidWriteHole::RaidWriteHoleModeDistributed,
    managed_RaidWriteHole::RaidWriteHoleModeJournalingDrive,
};

std::uint32_t bitsOf(managed_RaidLevel level) {
    return static_cast<std::uint32_t>(level);
}

std::vector<std::shared_ptr<managed_MigrationInfo>> migrationsOf(std::uint32_t targets,
                                                                 std::uint32_t diskAdd) {
    std::vector<std::shared_ptr<managed_MigrationInfo>> migrations;
    for (managed_RaidLevel level : raidLevelsAscending) {
        if ((bitsOf(level) & targets) != 0) {
            migrations.push_back(
                std::make_shared<managed_MigrationInfo>(level, (bitsOf(level) & diskAdd) != 0));
        }
    }
    return migrations;
}

std::vector<managed_StripSize> stripSizesOf(std::uint32_t mask) {
    std::vector<managed_StripSize> sizes;
    // Doubling visits one bit at a time from the smallest size up, so a mask of StripSize2kB and
    // StripSize64MB gives those two in that order. Bits outside this range are ignored.
    for (std::uint32_t bit = StripSize2kB; bit <= StripSize64MB; bit <<= 1) {
        if ((bit & mask) != 0) {
            sizes.push_back(ManagedEnumeration<managed_StripSize>(bit));
        }
    }
    return sizes;
}

} // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const managed_RaidLevel> RaidLevelsAscending() {
    return raidLevelsAscending;
}

managed_MigrationInfo::managed_MigrationInfo() = default;

managed_MigrationInfo::managed_MigrationInfo(managed_RaidLevel level, bool diskAdd)
    : raidLevel(level), diskAddRequired(diskAdd) {}

managed_RaidLevelInfo::managed_RaidLevelInfo() = default;
managed_RaidInfo::managed_RaidInfo() = default;

std::shared_ptr<managed_RaidInfo> ToManaged(const _KRA_RaidInfo& native) {
    auto managed = std::make_shared<managed_RaidInfo>();
    managed->raidHandle = native.raidHandle;
    managed->maxDisksPerArray = native.maxDisksPerArray;
    managed->maxRaidDisksSupported = native.maxRaidDisksSupported;
    managed->maxVolumesPerArray = native.maxVolumesPerArray;
    managed->maxVolumesPerHba = native.maxVolumesPerHba;
    managed->raidEnabled = ManagedBoolean(native.raidEnabled);
    managed->supportsGlobalSpare = ManagedBoolean(native.supportsGlobalSpare);
    managed->supportsDedicatedSpare = ManagedBoolean(native.supportsDedicatedSpare);
    managed->supportsCreateFromExisting = ManagedBoolean(native.supportsCreateFromExisting);
    managed->supportsEmptyArrays = ManagedBoolean(native.supportsEmptyArrays);
    return managed;
}

std::shared_ptr<managed_RaidLevelInfo> ToManaged(const _KRA_RaidLevelInfo& native) {
    // Either word is enough to keep the level: isSupported 0 with isCreated 1 still gives a
    // record.
    if (native.isSupported == 0 && native.isCreated == 0) {
        return nullptr;
    }
    auto managed = std::make_shared<managed_RaidLevelInfo>();
    managed->raidLevel = managed_RaidLevel::RaidUnknown;
    managed->minDisks = native.minDisks;
    managed->maxDisks = native.maxDisks;
    managed->defaultStripSize = ManagedEnumeration<managed_StripSize>(native.defaultStripSize);
    // The raw masks are kept beside the lists built from them further down.
    managed->migrSupport = native.migrSupport;
    managed->migrDiskAdd = native.migrDiskAdd;
    managed->defaultDomain = native.defaultDomain;
    managed->isRedundant = ManagedBoolean(native.isRedundant);
    managed->evenDiskCount = ManagedBoolean(native.evenDiskCount);
    managed->oddDiskCount = ManagedBoolean(native.oddDiskCount);
    managed->sizeAlgorithm = ManagedEnumeration<managed_RaidSizeAlgorithm>(native.sizeAlgorithm);
    managed->quarnSsdDefStripSize = ManagedEnumeration<managed_StripSize>(native.quarnSsdDefStripSize);
    managed->stripSizesSupported = stripSizesOf(native.stripSizesSupported);
    managed->supportedMigrations = migrationsOf(native.migrSupport, native.migrDiskAdd);
    // These modes are not read from the native record; each converted level gets the same three.
    managed->rwhSupported.assign(std::begin(writeHoleModesOffered), std::end(writeHoleModesOffered));
    managed->isSupported = ManagedBoolean(native.isSupported);
    managed->isCreated = ManagedBoolean(native.isCreated);
    return managed;
}

} // namespace AxoData
