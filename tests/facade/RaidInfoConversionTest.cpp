// The facade's RAID-info and RAID-level records from the C API's records.
#include "ConversionCases.h"

#include "facade/ManagedConversions.h"
#include "facade/ManagedRaidInfo.h"

#include "api/KraRaidInfo.h"

#include <utility>

namespace {

using AxoData::managed_RaidLevel;
using AxoData::managed_RaidWriteHole;
using AxoData::managed_StripSize;

// Pins down how the native RAID records become facade records. Plain numbers and flags go through
// shared tables of field pairs; the remaining tests build a native record by hand, convert it and
// look at what is derived from it: whether a level record exists at all, and which migrations,
// strip sizes and write-hole modes it lists. The level tests mostly start from supportedLevel(),
// because a level that is neither supported nor created converts to null.
std::shared_ptr<AxoData::managed_RaidInfo> convertInfo(const _KRA_RaidInfo& native) {
    return AxoData::ToManaged(native);
}

std::shared_ptr<AxoData::managed_RaidLevelInfo> convertLevel(const _KRA_RaidLevelInfo& native) {
    return AxoData::ToManaged(native);
}

TEST(RaidInfoConversion, Numbers) {
    using N = _KRA_RaidInfo;
    using M = AxoData::managed_RaidInfo;
    ConversionCases::CheckNumbers<N, M>(convertInfo,
                                        {
                                            AXO_NUMBER(raidHandle, raidHandle),
                                            AXO_NUMBER(maxDisksPerArray, maxDisksPerArray),
                                            AXO_NUMBER(maxRaidDisksSupported, maxRaidDisksSupported),
                                            AXO_NUMBER(maxVolumesPerArray, maxVolumesPerArray),
                                            AXO_NUMBER(maxVolumesPerHba, maxVolumesPerHba),
                                        });
}

TEST(RaidInfoConversion, Flags) {
    using N = _KRA_RaidInfo;
    using M = AxoData::managed_RaidInfo;
    ConversionCases::CheckFlags<N, M>(convertInfo,
                                      {
                                          AXO_FLAG(raidEnabled, raidEnabled),
                                          AXO_FLAG(supportsGlobalSpare, supportsGlobalSpare),
                                          AXO_FLAG(supportsDedicatedSpare, supportsDedicatedSpare),
                                          AXO_FLAG(supportsCreateFromExisting, supportsCreateFromExisting),
                                          AXO_FLAG(supportsEmptyArrays, supportsEmptyArrays),
                                      });
}

TEST(RaidInfoConversion, LeavesTheLevelsToTheDataSource) {
    // Starting from a zeroed record, only the words set here can read as true, which makes
    // supportsDedicatedSpare the counter-check for a flag left at 0.
    _KRA_RaidInfo native{};
    native.raidEnabled = 1;
    native.supportsGlobalSpare = 1;
    auto managed = convertInfo(native);
    // The native record is converted without its levels, so the map starts empty and whoever needs
    // the levels has to query and add them separately.
    EXPECT_TRUE(managed->raidLevelInfo.empty());
    EXPECT_TRUE(managed->supportsGlobalSpare);
    EXPECT_FALSE(managed->supportsDedicatedSpare);
}

// A level record that is supported, so that the conversion builds one.
_KRA_RaidLevelInfo supportedLevel() {
    // The braces zero all other words, so a test sees only the masks and flags it sets itself.
    // Several callers dereference the converted pointer without a check and rely on isSupported
    // being 1 here.
    _KRA_RaidLevelInfo native{};
    native.isSupported = 1;
    return native;
}

TEST(RaidLevelInfoConversion, Numbers) {
    using N = _KRA_RaidLevelInfo;
    using M = AxoData::managed_RaidLevelInfo;
    // The record under test may have both isSupported and isCreated at 0, which would convert to
    // null and leave no numbers to compare. The lambda sets isSupported on a copy, since the
    // native record comes in as const.
    ConversionCases::CheckNumbers<N, M>(
        [](const N& native) {
            N supported = native;
            supported.isSupported = 1;
            return AxoData::ToManaged(supported);
        },
        {
            AXO_NUMBER(minDisks, minDisks),
            AXO_NUMBER(maxDisks, maxDisks),
            AXO_NUMBER(defaultStripSize, defaultStripSize),
            AXO_NUMBER(migrSupport, migrSupport),
            AXO_NUMBER(migrDiskAdd, migrDiskAdd),
            AXO_NUMBER(defaultDomain, defaultDomain),
            AXO_NUMBER(sizeAlgorithm, sizeAlgorithm),
            AXO_NUMBER(quarnSsdDefStripSize, quarnSsdDefStripSize),
        });
}

TEST(RaidLevelInfoConversion, Flags) {
    using N = _KRA_RaidLevelInfo;
    using M = AxoData::managed_RaidLevelInfo;
    // A record needs isSupported or isCreated to exist: the created word stands in
    // for it while the other flags are checked.
    ConversionCases::CheckFlags<N, M>(
        [](const N& native) {
            N created = native;
            // Only a zero word is replaced, so the isCreated row still tests the value it was
            // given. Any value but 0 makes the record exist, yet such a value need not read as
            // true, as the test with 2 below shows.
            created.isCreated = created.isCreated == 0 ? 7 : created.isCreated;
            return AxoData::ToManaged(created);
        },
        {
            AXO_FLAG(isRedundant, isRedundant),
            AXO_FLAG(evenDiskCount, evenDiskCount),
            AXO_FLAG(oddDiskCount, oddDiskCount),
            AXO_FLAG(isSupported, isSupported),
            AXO_FLAG(isCreated, isCreated),
        });
}

TEST(RaidLevelInfoConversion, ALevelNeitherSupportedNorInUseHasNoRecord) {
    _KRA_RaidLevelInfo native{};
    // Filled fields alone do not bring a record into being: with minDisks and a migration mask set
    // but both deciding words at 0, the result is still null.
    native.minDisks = 2;
    native.migrSupport = Raid5;
    EXPECT_EQ(convertLevel(native), nullptr);

    native.isCreated = 2; // not 0: the record exists, but the flag reads false
    auto managed = convertLevel(native);
    ASSERT_NE(managed, nullptr);
    EXPECT_FALSE(managed->isCreated);
    // The same native record now converts, and the minDisks set before the null check comes
    // through.
    EXPECT_EQ(managed->minDisks, 2u);
}

TEST(RaidLevelInfoConversion, TheLevelIsLeftUnknown) {
    // The conversion does not learn which level the record describes, so code that needs raidLevel
    // must set it afterwards. The value is RaidUnknown, not the RaidInvalid of an empty migration
    // record.
    EXPECT_EQ(convertLevel(supportedLevel())->raidLevel, managed_RaidLevel::RaidUnknown);
}

TEST(RaidLevelInfoConversion, MigrationsFollowTheMasksInAscendingLevelOrder) {
    struct Case {
        std::uint32_t targets;
        std::uint32_t diskAdd;
        std::vector<std::pair<managed_RaidLevel, bool>> migrations;
    };
    const Case cases[] = {
        {Raid5, 0, {{managed_RaidLevel::Raid5, false}}},
        {Raid1 | Raid5, Raid5, {{managed_RaidLevel::Raid1, false}, {managed_RaidLevel::Raid5, true}}},
        {0, Raid5, {}},
        {RaidSDR0 | RaidMebo | Raid0,
         RaidMebo,
         {{managed_RaidLevel::Raid0, false},
          {managed_RaidLevel::RaidMebo, true},
          {managed_RaidLevel::RaidSDR0, false}}},
        {RaidUnknown | Raid60,
         RaidUnknown,
         {{managed_RaidLevel::Raid60, false}, {managed_RaidLevel::RaidUnknown, true}}},
        {0x100, 0, {}}, // a bit that names no level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "targets 0x" << c.targets << " disk add 0x" << c.diskAdd);
        _KRA_RaidLevelInfo native = supportedLevel();
        native.migrSupport = c.targets;
        native.migrDiskAdd = c.diskAdd;
        auto managed = convertLevel(native);
        ASSERT_EQ(managed->supportedMigrations.size(), c.migrations.size());
        for (std::size_t index = 0; index < c.migrations.size(); ++index) {
            EXPECT_EQ(managed->supportedMigrations[index]->raidLevel, c.migrations[index].first) << index;
            EXPECT_EQ(managed->supportedMigrations[index]->diskAddRequired, c.migrations[index].second)
                << index;
        }
    }
}

TEST(RaidLevelInfoConversion, MigrationsReadTheMigrationWordsNotTheTargetCopies) {
    _KRA_RaidLevelInfo native = supportedLevel();
    // The target words name Raid0 and the support word names Raid5, so the single Raid5 entry
    // shows which word was read. migrDiskAdd stays 0, hence no disk is required even though
    // migrDiskAddTargets is set.
    native.migrTargets = Raid0;
    native.migrDiskAddTargets = Raid0;
    native.migrSupport = Raid5;
    auto managed = convertLevel(native);
    ASSERT_EQ(managed->supportedMigrations.size(), 1u);
    EXPECT_EQ(managed->supportedMigrations[0]->raidLevel, managed_RaidLevel::Raid5);
    EXPECT_FALSE(managed->supportedMigrations[0]->diskAddRequired);
}

TEST(RaidLevelInfoConversion, StripSizesFollowTheMaskInAscendingOrder) {
    struct Case {
        std::uint32_t mask;
        std::vector<managed_StripSize> sizes;
    };
    const Case cases[] = {
        {0x30, {managed_StripSize::StripSize32kB, managed_StripSize::StripSize64kB}},
        {0, {}},
        {0x8001, {managed_StripSize::StripSize2kB, managed_StripSize::StripSize64MB}},
        {0x10000, {}}, // beyond the largest size
        {0x7E,
         {managed_StripSize::StripSize4kB, managed_StripSize::StripSize8kB, managed_StripSize::StripSize16kB,
          managed_StripSize::StripSize32kB, managed_StripSize::StripSize64kB,
          managed_StripSize::StripSize128kB}},
    };
    for (const Case& c : cases) {
        _KRA_RaidLevelInfo native = supportedLevel();
        native.stripSizesSupported = c.mask;
        EXPECT_EQ(convertLevel(native)->stripSizesSupported, c.sizes) << std::hex << "mask 0x" << c.mask;
    }
}

TEST(RaidLevelInfoConversion, EveryLevelOffersTheThreeWriteHoleModes) {
    const std::vector<managed_RaidWriteHole> offered = {
        managed_RaidWriteHole::RaidWriteHoleModeOff, managed_RaidWriteHole::RaidWriteHoleModeDistributed,
        managed_RaidWriteHole::RaidWriteHoleModeJournalingDrive};
    _KRA_RaidLevelInfo redundant = supportedLevel();
    redundant.isRedundant = 1;
    EXPECT_EQ(convertLevel(redundant)->rwhSupported, offered);
    EXPECT_EQ(convertLevel(supportedLevel())->rwhSupported, offered);
}

TEST(RaidLevelInfoConversion, TheMigrationRecordTakesItsTwoValues) {
    AxoData::managed_MigrationInfo migration(managed_RaidLevel::Raid10, true);
    EXPECT_EQ(migration.raidLevel, managed_RaidLevel::Raid10);
    EXPECT_TRUE(migration.diskAddRequired);
    // A migration record built without values holds RaidInvalid, which keeps it apart from one
    // that really names a level.
    AxoData::managed_MigrationInfo empty;
    EXPECT_EQ(empty.raidLevel, managed_RaidLevel::RaidInvalid);
    EXPECT_FALSE(empty.diskAddRequired);
}

} // namespace
