// The RAID info and RAID level queries: limits from the version records, every
// row of the level table through the query, levels in use, and controllers
// whose version records are missing.
#include "ApiTestMachine.h"

#include "api/RaidLevelTable.h"
#include "sim/DictionaryDriver.h"

#include <algorithm>

namespace {

using Error = CConsolidatedError;

class RaidQueriesTest : public ApiTest {
protected:
    _KRA_RaidInfo raidInfo(DWORD id, DWORD handle) {
        _KRA_RaidInfo info{};
        KraResult result = Take(KraGetRaidInfo(id, handle, &info));
        EXPECT_TRUE(result.Succeeded()) << result.message;
        return info;
    }
    _KRA_RaidLevelInfo levelInfo(DWORD id, DWORD handle, std::uint32_t level) {
        _KRA_RaidLevelInfo info;
        std::memset(&info, 0xA5, sizeof info);
        KraResult result = Take(KraGetRaidLevelInfo(id, handle, static_cast<_KRA_RaidLevel>(level), &info));
        EXPECT_TRUE(result.Succeeded()) << result.message;
        return info;
    }
    static bool allZero(const _KRA_RaidLevelInfo& info) {
        _KRA_RaidLevelInfo zero{};
        return std::memcmp(&info, &zero, sizeof zero) == 0;
    }
    // A session of the server's NVMe controller alone, whose controller
    // dictionary lacks the field (the dictionary cache holds the fields of the
    // first controller asked, so no other controller may come first).
    DWORD openNvmeWithout(std::uint32_t field) {
        Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
        machine_.Node(server.sata.node).present = false;
        machine_.Node(server.spanning.node).present = false;
        server.nvme.device->Handler<Sim::DictionaryDriver>()
            ->Dictionaries()
            .raidPort.Find(Sim::DictionaryWire::CONTROLLER)
            ->RemoveField(field);
        return open();
    }
    // The session's RAID-info handles with the server's NVMe controller left out,
    // so that the spanning controller is in the session.
    DWORD openWithSpanning(Sim::Presets::MixedServer& server) {
        server = Sim::Presets::BuildMixedServer(machine_);
        machine_.Node(server.nvme.node).present = false;
        return open();
    }
};

TEST_F(RaidQueriesTest, TheExampleRowOnTheSpanningController) {
    Sim::Presets::MixedServer server;
    DWORD id = openWithSpanning(server);
    std::vector<DWORD> raid = handles(KraGetRaidInfoHandles, id);
    ASSERT_EQ(raid.size(), 2u);
    // Levels Raid0, Raid1, Raid5 and RaidSDR0; six disks per array.
    EXPECT_EQ(raidInfo(id, raid[1]).maxDisksPerArray, 6u);
    _KRA_RaidLevelInfo mirror = levelInfo(id, raid[1], Raid1);
    EXPECT_EQ(mirror.isSupported, 1u);
    EXPECT_EQ(mirror.minDisks, 2u);
    EXPECT_EQ(mirror.maxDisks, 2u);
    EXPECT_EQ(mirror.migrTargets, 9u);
    EXPECT_EQ(mirror.migrSupport, 9u);
    EXPECT_EQ(mirror.migrDiskAdd, 8u);
    EXPECT_EQ(mirror.migrDiskAddTargets, 8u);
    EXPECT_EQ(mirror.evenDiskCount, 1u);
    EXPECT_EQ(mirror.oddDiskCount, 0u);
    EXPECT_EQ(mirror.isRedundant, 1u);
    EXPECT_EQ(mirror.defaultStripSize, 0x20u);
    EXPECT_EQ(mirror.isCreated, 0u);
    // Raid10 is not among the spanning driver's levels.
    EXPECT_TRUE(allZero(levelInfo(id, raid[1], Raid10)));
}

TEST_F(RaidQueriesTest, EveryRowOfTheTableOnTheSataController) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    DWORD handle = handles(KraGetRaidInfoHandles, id)[0];
    const Sim::VersionRecord& driver = server.sata.model->driverVersion;
    const Sim::VersionRecord& rom = *server.sata.model->optionRomVersion;
    // Driver levels 0x17 and the option ROM's: Raid0, Raid1, Raid10, Raid5.
    const std::uint32_t mask = Raid0 | Raid1 | Raid10 | Raid5 | RaidSDR0;
    struct Traits {
        std::uint32_t level, even, odd, redundant, diskAdd;
    } traits[] = {{Raid0, 0, 0, 0, Raid5}, {Raid1, 1, 0, 1, Raid5}, {Raid10, 1, 0, 1, 0},
                  {Raid5, 0, 0, 1, 0},     {RaidMebo, 0, 0, 1, 0},  {RaidSDR0, 0, 0, 0, 0}};
    for (const RaidLevelTableRow& row : RaidLevelTableRows()) {
        SCOPED_TRACE(testing::Message() << std::hex << "level 0x" << row.level);
        const Traits* wanted = std::find_if(std::begin(traits), std::end(traits),
                                            [&](const Traits& t) { return t.level == row.level; });
        ASSERT_NE(wanted, std::end(traits));
        _KRA_RaidLevelInfo info = levelInfo(id, handle, row.level);
        if ((mask & row.level) == 0) {
            EXPECT_TRUE(allZero(info)); // RaidMebo: neither supported nor in use
            continue;
        }
        EXPECT_EQ(info.isSupported, 1u);
        EXPECT_EQ(info.isCreated, row.level == Raid1 ? 1u : 0u); // the server's mirror
        EXPECT_EQ(info.minDisks, row.minDisks);
        EXPECT_EQ(info.maxDisks, std::min<std::uint32_t>(row.maxDisks, 6));
        EXPECT_EQ(info.defaultStripSize, row.defaultStripSize);
        EXPECT_EQ(info.quarnSsdDefStripSize, row.ssdDefaultStripSize);
        EXPECT_EQ(info.defaultDomain, row.defaultDomain);
        EXPECT_EQ(info.migrTargets, row.migrationTargets & mask);
        EXPECT_EQ(info.migrSupport, info.migrTargets);
        EXPECT_EQ(info.migrDiskAdd, wanted->diskAdd);
        EXPECT_EQ(info.migrDiskAddTargets, wanted->diskAdd);
        EXPECT_EQ(info.evenDiskCount, wanted->even);
        EXPECT_EQ(info.oddDiskCount, wanted->odd);
        EXPECT_EQ(info.isRedundant, wanted->redundant);
        EXPECT_EQ(info.stripSizesSupported, row.stripSizes & driver.value18 & rom.value18);
        EXPECT_EQ(info.sizeAlgorithm, 0u);
    }
    // Levels without a row: not supported, nothing filled.
    for (std::uint32_t level : {static_cast<std::uint32_t>(RaidInvalid), static_cast<std::uint32_t>(Raid6),
                                static_cast<std::uint32_t>(RaidUnknown)}) {
        EXPECT_TRUE(allZero(levelInfo(id, handle, level))) << std::hex << level;
    }
}

TEST_F(RaidQueriesTest, RaidInfoFromBothVersionRecords) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    std::vector<DWORD> raid = handles(KraGetRaidInfoHandles, id);
    std::vector<DWORD> controllers = handles(KraGetControllerHandles, id);
    ASSERT_EQ(raid.size(), 2u);
    for (std::size_t index = 0; index < raid.size(); ++index) {
        EXPECT_NE(raid[index], controllers[index]);
    }
    // SATA: the option ROM's total (8) exceeds its per-array value (6), so the
    // smaller of both records count.
    _KRA_RaidInfo sata = raidInfo(id, raid[0]);
    EXPECT_EQ(sata.raidHandle, raid[0]);
    EXPECT_EQ(sata.maxDisksPerArray, 6u);
    EXPECT_EQ(sata.maxRaidDisksSupported, 6u);
    EXPECT_EQ(sata.maxVolumesPerArray, 2u);
    EXPECT_EQ(sata.maxVolumesPerHba, 4u);
    EXPECT_EQ(sata.raidEnabled, 1u);
    EXPECT_EQ(sata.supportsGlobalSpare, 1u);
    EXPECT_EQ(sata.supportsDedicatedSpare, 0u);
    EXPECT_EQ(sata.supportsCreateFromExisting, 1u);
    EXPECT_EQ(sata.supportsEmptyArrays, 0u);
    // The same handles in every call.
    EXPECT_EQ(handles(KraGetRaidInfoHandles, id), raid);
    EXPECT_EQ(handles(KraGetRaidInfoHandles, 0), raid);

    _KRA_RaidInfo info{};
    KraResult unknown = Take(KraGetRaidInfo(id, controllers[0], &info));
    EXPECT_EQ(unknown.errorCode, Error::GENERAL_ERROR_INVALID_VALUE);
    EXPECT_EQ(unknown.message,
              "Invalid Handle passed in internalKraRaidInfo, Received: " + std::to_string(controllers[0]));
    _KRA_RaidLevelInfo level{};
    unknown = Take(KraGetRaidLevelInfo(id, 9999, Raid1, &level));
    EXPECT_EQ(unknown.message, "Invalid Handle passed in internalKraGetRaidLevelInfo, Received: 9999");

    DWORD list[2];
    DWORD count = 1;
    KraResult tooSmall = Take(KraGetRaidInfoHandles(id, list, &count));
    EXPECT_EQ(tooSmall.errorCode, Error::ZUL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(tooSmall.message, "Insufficient handle count passed into get raid handles\n");
    EXPECT_EQ(count, 2u);
    count = 3;
    EXPECT_EQ(Take(KraGetRaidInfoHandles(id, nullptr, &count)).errorCode, Error::ZUL_ERROR_INVALID_HANDLE);
}

TEST_F(RaidQueriesTest, ATotalNotAbovePerArrayLetsTheDriverRecordCountAlone) {
    Sim::SimController model = Sim::Presets::SataWorkstationController();
    model.driverVersion.disksPerArray = 4;
    model.driverVersion.totalDisks = 10;
    model.optionRomVersion->disksPerArray = 3;
    model.optionRomVersion->totalDisks = 3;
    Sim::MachineBuilder(machine_).AddSataRaidController(model);
    DWORD handle = handles(KraGetRaidInfoHandles, 0)[0];
    _KRA_RaidInfo info = raidInfo(0, handle);
    EXPECT_EQ(info.maxDisksPerArray, 4u);
    EXPECT_EQ(info.maxRaidDisksSupported, 10u);
    // Raid0 allows 32 disks, the controller 4 per array.
    EXPECT_EQ(levelInfo(0, handle, Raid0).maxDisks, 4u);
}

TEST_F(RaidQueriesTest, WithoutAnOptionRomRecordNothingIsSupportedButLevelsInUseShow) {
    DWORD id = openNvmeWithout(Sim::DictionaryWire::Controller(1));
    DWORD handle = handles(KraGetRaidInfoHandles, id)[0];
    _KRA_RaidInfo info = raidInfo(id, handle);
    EXPECT_EQ(info.raidHandle, handle);
    EXPECT_EQ(info.raidEnabled, 0u);
    EXPECT_EQ(info.maxDisksPerArray, 0u);
    EXPECT_EQ(info.maxRaidDisksSupported, 0u);
    _KRA_RaidLevelInfo stripe = levelInfo(id, handle, Raid0);
    EXPECT_EQ(stripe.isSupported, 0u);
    EXPECT_EQ(stripe.isCreated, 1u); // the server's NVMe stripe
    EXPECT_EQ(levelInfo(id, handle, RaidSDR0).isSupported, 0u);
    // The controller info reads the missing record as 0.0.0.0.
    _KRA_ControllerInfo controller{};
    EXPECT_TRUE(
        Take(KraGetControllerInfo(id, handles(KraGetControllerHandles, id)[0], &controller)).Succeeded());
    EXPECT_STREQ(controller.prebootManagerVer, "0.0.0.0");
    EXPECT_EQ(controller.totalSupportedDisks, 0u);
}

TEST_F(RaidQueriesTest, WithoutADriverRecordTheRecordsReadAsAbsent) {
    DWORD id = openNvmeWithout(Sim::DictionaryWire::Controller(2));
    DWORD controller = handles(KraGetControllerHandles, id)[0];
    DWORD handle = handles(KraGetRaidInfoHandles, id)[0];
    _KRA_ControllerInfo info{};
    KraResult result = Take(KraGetControllerInfo(id, controller, &info));
    EXPECT_EQ(result.errorCode, Error::IOCTL_ERROR_CALL_FAILED);
    EXPECT_EQ(info.controllerType, KraControllerTypeNvme);
    EXPECT_EQ(info.raidInfoHandle, handle);
    // The option ROM still counts, the driver's values are zeros: no disks.
    _KRA_RaidInfo raid = raidInfo(id, handle);
    EXPECT_EQ(raid.raidEnabled, 1u);
    EXPECT_EQ(raid.maxDisksPerArray, 0u);
    // Only RaidSDR0 is left of the levels; the stripe in use still shows.
    _KRA_RaidLevelInfo single = levelInfo(id, handle, RaidSDR0);
    EXPECT_EQ(single.isSupported, 1u);
    EXPECT_EQ(single.maxDisks, 0u);
    EXPECT_EQ(single.stripSizesSupported, 0u);
    EXPECT_EQ(levelInfo(id, handle, Raid0).isSupported, 0u);
    EXPECT_EQ(levelInfo(id, handle, Raid0).isCreated, 1u);
}

} // namespace
