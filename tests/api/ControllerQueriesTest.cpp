// The controller handles and _KRA_ControllerInfo of each kind of controller,
// field by field against what the simulated hardware holds.
#include "ApiTestMachine.h"

#include "api/ControllerList.h"
#include "platform/ProcessState.h"
#include "platform/SystemMetrics.h"

#include <cstring>

#include <cstdio>

namespace {

using Error = CConsolidatedError;

// Fetches controller records through the C API by their position in the session's handle list and
// compares them with the simulated model behind each. infoAt joins the list query and the info
// query; expectVersionFields and expectIdentity hold the checks shared by the SATA, NVMe and
// spanning tests, which add what differs between kinds. Hardware is arranged before open(), as the
// session takes its controllers from it, while faults on the policy words can be injected later
// because the info query reads those words itself. The last test needs no machine and checks the
// lookups by PCI device id directly.
std::string versionText(const Sim::VersionRecord& version) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", version.major, version.minor, version.hotFix,
                  version.build);
    return text;
}

// The record carries each version twice, as text and as four numbers. This checks the numbers
// against the same source that versionText formats, so the two forms cannot drift apart unnoticed.
void expectVersion(const _KRA_VersionInfo& info, const Sim::VersionRecord& version) {
    EXPECT_EQ(info.majorVersion, version.major);
    EXPECT_EQ(info.minorVersion, version.minor);
    EXPECT_EQ(info.hotFixNum, version.hotFix);
    EXPECT_EQ(info.buildNum, version.build);
}

// Moves the wanted bit to position 0 and masks the rest, so the result compares directly with a 0
// or 1 flag field: bit(0x20, 5) is 1 and bit(0x20, 4) is 0. The number must be below 32.
std::uint32_t bit(std::uint32_t word, unsigned number) {
    return (word >> number) & 1u;
}

class ControllerQueriesTest : public ApiTest {
protected:
    // The record of the session's controller at the position, which must succeed.
    _KRA_ControllerInfo infoAt(DWORD id, std::size_t position) {
        std::vector<DWORD> controllers = handles(KraGetControllerHandles, id);
        _KRA_ControllerInfo info{};
        // A missing controller is recorded as a failure and a zeroed record is returned, since a
        // fatal ASSERT cannot be used in a function that returns a value. The caller's own checks
        // then still run, against zeros.
        if (position >= controllers.size()) {
            ADD_FAILURE() << "no controller at " << position;
            return info;
        }
        KraResult result = Take(KraGetControllerInfo(id, controllers[position], &info));
        EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message;
        // The record must repeat the handle it was asked for, which ties it to this position in
        // the list.
        EXPECT_EQ(info.controllerHandle, controllers[position]);
        return info;
    }

    // What every kind fills the same way from its version records.
    static void expectVersionFields(const _KRA_ControllerInfo& info, const Sim::SimController& model) {
        const Sim::VersionRecord& driver = model.driverVersion;
        // The model must have an option ROM version, as it is dereferenced unchecked; a controller
        // without one cannot use this helper.
        const Sim::VersionRecord& rom = *model.optionRomVersion;
        EXPECT_EQ(std::string(info.driverVer), versionText(driver));
        EXPECT_EQ(std::string(info.prebootManagerVer), versionText(rom));
        expectVersion(info.driverVersionInfo, driver);
        expectVersion(info.preBootMgrVersionInfo, rom);
        // Preboot features need both sides, so the two feature words are ANDed before the bit is
        // taken: a bit set only in the driver or only in the option ROM gives 0.
        EXPECT_EQ(info.twoTbVolumePrebootSupport, bit(driver.features1 & rom.features1, 29));
        EXPECT_EQ(info.twoTbDiskPrebootSupport, bit(driver.features1 & rom.features1, 26));
        EXPECT_EQ(info.commonFeatureBit25, bit(driver.features1 & rom.features1, 25));
        EXPECT_EQ(info.rohiSupport, bit(driver.features3 & rom.features3, 5));
        // From here on one side decides: the option ROM alone for eSATA spanning, the driver alone
        // for the flags after it.
        EXPECT_EQ(info.disableESataSpanning, bit(rom.features2, 0));
        EXPECT_EQ(info.supportsUnlock, bit(driver.features3, 0));
        EXPECT_EQ(info.supportsLocateLed, bit(driver.features3, 1));
        EXPECT_EQ(info.supportsZpodd, bit(driver.features3, 3));
        EXPECT_EQ(info.supportsRemoveDisk, bit(driver.features3, 11));
        EXPECT_EQ(info.enableCoercion, bit(driver.features2, 3));
        // The same bit 26 as twoTbDiskPrebootSupport, but without the option ROM: a driver that
        // has it beside a ROM that lacks it gives 1 here and 0 there.
        EXPECT_EQ(info.supportsTwoTbDisks, bit(driver.features1, 26));
        EXPECT_EQ(info.prebootManagerLoaded, 0u);
        // The constant support flags.
        EXPECT_EQ(info.xorSupported, 0u);
        EXPECT_EQ(info.nvsramSupported, 0u);
        EXPECT_EQ(info.phyLocateSupport, 1u);
        EXPECT_EQ(info.phyRemoveDiskSupport, 1u);
        EXPECT_EQ(info.diskUnlockSupport, 0u);
        EXPECT_EQ(info.assignStoragePoolSupport, 0u);
        EXPECT_EQ(info.markAsNormalSupport, 1u);
        EXPECT_EQ(info.volumeDeleteSupport, 1u);
        EXPECT_EQ(info.arrayCreateSupport, 0u);
        EXPECT_EQ(info.raidLevelModifySupport, 1u);
        EXPECT_EQ(info.volumeRenameSupport, 1u);
        EXPECT_EQ(info.addDisksToArraySupport, 1u);
        EXPECT_EQ(info.volumeCancelVerifySupport, 1u);
        EXPECT_EQ(info.supportsRaid, 1u);
        _ZUL_Address zero{};
        // Compares every byte of the address, padding included, so the whole structure has to be
        // zeroed and not just its named fields.
        EXPECT_EQ(std::memcmp(&info.controllerAddress, &zero, sizeof zero), 0);
    }

    // The offsets are those of the standard PCI configuration header. Byte 10 is the middle byte
    // of the three-byte class code, so a class of 0x010400 has 0x04 there.
    static void expectIdentity(const _ZUL_HardwareVersion& identity, const Sim::SimController& model) {
        EXPECT_EQ(identity.vendorId, model.PciWord(0));
        EXPECT_EQ(identity.deviceId, model.PciWord(2));
        EXPECT_EQ(identity.hardwareRevisionId, model.pciConfig[8]);
        EXPECT_EQ(identity.subClassCode, model.pciConfig[10]);
        EXPECT_EQ(identity.subVendorId, model.PciWord(44));
        EXPECT_EQ(identity.subSystemId, model.PciWord(46));
    }

    // The RAID-info record's total, as the controller info repeats it.
    static DWORD totalDisks(DWORD id, DWORD raidInfoHandle) {
        // Starts zeroed, so a failed query is reported and gives a total of 0 instead of stale
        // data.
        _KRA_RaidInfo raid{};
        EXPECT_TRUE(Take(KraGetRaidInfo(id, raidInfoHandle, &raid)).Succeeded());
        return raid.maxRaidDisksSupported;
    }
};

TEST_F(ControllerQueriesTest, TheSataControllerOfTheServer) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    server.sata.raidConfig->ControllerWords()[20] = 1; // read patrol on
    server.sata.raidConfig->ControllerWords()[21] = 1; // ROHI on
    // Set for this test only; the NVMe test leaves the metric alone and expects isCleanBoot to be
    // 0.
    machine_.SetSystemMetric(Platform::SYSTEM_METRIC_CLEAN_BOOT, 1);
    DWORD id = open();
    _KRA_ControllerInfo info = infoAt(id, 0);
    const Sim::SimController& model = *server.sata.model;
    EXPECT_EQ(info.controllerType, KraControllerTypeAhci);
    EXPECT_EQ(info.controllerFamily, KraControllerFamilySata);
    EXPECT_STREQ(info.controllerName, "Quarn(R) Q600 Series SATA RAID Controller");
    expectIdentity(info.hardwareVer, model);
    expectVersionFields(info, model);
    EXPECT_EQ(info.readPatrolSupport, 1u);
    EXPECT_EQ(info.readPatrolEnabled, 1u);
    EXPECT_EQ(info.rohiEnabled, 1u);
    EXPECT_EQ(info.isCleanBoot, 1u);
    EXPECT_EQ(info.markAsSpareSupport, 1u);
    EXPECT_EQ(info.volumeSetCachePolicySupport, 1u);
    EXPECT_EQ(info.totalNumberOfPorts, model.ports.size());
    // Two queries are compared with each other instead of with a fixed number, so the limit can
    // change in the preset without touching this test.
    EXPECT_EQ(info.totalSupportedDisks, totalDisks(id, info.raidInfoHandle));
    EXPECT_EQ(info.commonFeatureBit25, 0u); // the driver lacks it, the option ROM has it
    // The RAID info has a handle of its own, and KraGetRaidInfo has to be given that one, not the
    // controller's.
    EXPECT_NE(info.raidInfoHandle, info.controllerHandle);
    EXPECT_EQ(info.prebootType, 1u); // as its controller dictionary has it
    expectNoViolations();
}

TEST_F(ControllerQueriesTest, TheNvmeControllerOfTheServer) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    // Position 0 is the SATA controller. Position 1 is the entry shared by the NVMe and spanning
    // devices, which takes the NVMe identity while that controller is present.
    _KRA_ControllerInfo info = infoAt(id, 1);
    const Sim::SimController& model = *server.nvme.model;
    EXPECT_EQ(info.controllerType, KraControllerTypeNvme);
    EXPECT_EQ(info.controllerFamily, KraControllerFamilyOther);
    EXPECT_STREQ(info.controllerName, "Quarn(R) NVMe RAID Controller (Premium)");
    expectIdentity(info.hardwareVer, model);
    expectVersionFields(info, model);
    EXPECT_EQ(info.readPatrolSupport, 0u);
    EXPECT_EQ(info.readPatrolEnabled, 0u);
    EXPECT_EQ(info.volumeSetCachePolicySupport, 0u);
    EXPECT_EQ(info.isCleanBoot, 0u);
    EXPECT_EQ(info.totalNumberOfPorts, 4u);
    EXPECT_EQ(info.totalSupportedDisks, totalDisks(id, info.raidInfoHandle));
    expectNoViolations();
}

TEST_F(ControllerQueriesTest, TheSpanningControllerOfTheServer) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    // Without the NVMe controller the session holds the spanning one.
    machine_.Node(server.nvme.node).present = false;
    DWORD id = open();
    // Still two entries, as the shared one remains and only changes its identity. Fatal, because
    // position 1 is read next.
    ASSERT_EQ(handles(KraGetControllerHandles, id).size(), 2u);
    _KRA_ControllerInfo info = infoAt(id, 1);
    const Sim::SimController& model = *server.spanning.model;
    EXPECT_EQ(info.controllerType, KraControllerTypeSpanning);
    EXPECT_EQ(info.controllerFamily, KraControllerFamilySpanning);
    EXPECT_STREQ(info.controllerName, "Quarn(R) Spanning Virtual RAID Domain");
    expectIdentity(info.hardwareVer, model);
    expectVersionFields(info, model);
    EXPECT_EQ(info.readPatrolSupport, 0u);
    EXPECT_EQ(info.volumeSetCachePolicySupport, 1u);
    EXPECT_EQ(info.markAsSpareSupport, 1u); // feature word 1 names Raid1 and Raid5
    EXPECT_EQ(info.prebootType, 2u);
    EXPECT_EQ(info.totalNumberOfPorts, 2u);
    expectNoViolations();
}

TEST_F(ControllerQueriesTest, ListedKindsNamesAndSpareSupport) {
    // A secondary SATA controller and one that supports no redundant level.
    // (The locator finds listed controllers only, so every controller of a
    // session has a listed name.)
    struct Case {
        std::uint16_t deviceId;
        // A bit mask: 0x17 sets bits 0, 1, 2 and 4, while 0x01 sets bit 0 alone, the case where no
        // redundant level is left and marking a spare is not supported.
        std::uint16_t raidLevels;
        const char* name;
        std::uint32_t family;
        std::uint32_t markAsSpare;
    } cases[] = {
        {0x5A30, 0x17, "Quarn(R) Q400 Series Secondary SATA RAID Controller",
         KraControllerFamilySecondarySata, 1},
        {0x5A22, 0x01, "Quarn(R) Q200 Series SATA RAID Controller", KraControllerFamilySata, 0},
    };
    for (const Case& wanted : cases) {
        SCOPED_TRACE(wanted.name);
        // Each case initializes the library again on a machine of its own, so what the previous
        // case left in the process has to go first. The test clock is installed after the reset.
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        Sim::SimMachine machine;
        // Puts this case's machine in place of the fixture's machine_, so the library finds the
        // controller built below.
        Sim::ScopedMachine scoped(machine);
        Sim::MachineBuilder builder(machine);
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        // Both cases start from the same preset and differ only in device id and RAID levels, so a
        // difference in name, family or spare support comes from those two values.
        model.SetPciIdentity(0x1F5A, wanted.deviceId, 0x1F5A, 0x0001, 0x03, 0x010400);
        model.driverVersion.raidLevels = wanted.raidLevels;
        builder.AddSataRaidController(model);
        ASSERT_TRUE(Take(KraInitialize()).Succeeded());
        // No session is opened here: id 0 can be queried as soon as KraInitialize has succeeded.
        _KRA_ControllerInfo info = infoAt(0, 0);
        EXPECT_STREQ(info.controllerName, wanted.name);
        EXPECT_EQ(info.controllerFamily, wanted.family);
        EXPECT_EQ(info.markAsSpareSupport, wanted.markAsSpare);
    }
}

TEST_F(ControllerQueriesTest, FailedPolicyReadsGiveZeroAndTheQuerySucceeds) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    // Both words are 1, so a read that got through would show as 1 and the zeros expected below
    // can only come from the failures.
    server.sata.raidConfig->ControllerWords()[20] = 1;
    server.sata.raidConfig->ControllerWords()[21] = 1;
    DWORD id = open();
    // The two reads fail in different ways: the first with a Win32 error from the request, the
    // second with a RAID status word in the answer. Both are injected after open(), in time for
    // the reads of the info query.
    machine_.InjectFault(Sim::Faults::Win32Error("raid.get.field85", ERROR_NOT_READY));
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.get.field86", 6));
    _KRA_ControllerInfo info = infoAt(id, 0);
    EXPECT_EQ(info.readPatrolEnabled, 0u);
    EXPECT_EQ(info.rohiEnabled, 0u);
    // Support does not depend on the failed read, so it stays 1 while the enabled flag falls back
    // to 0.
    EXPECT_EQ(info.readPatrolSupport, 1u);
}

TEST_F(ControllerQueriesTest, HandleListsAndUnknownHandles) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    std::vector<DWORD> all = handles(KraGetControllerHandles, id);
    ASSERT_EQ(all.size(), 2u);

    DWORD list[2] = {};
    // One less than the two controllers, to reach the refusal. The count is an in-out parameter:
    // it goes in as the room in the list and comes back as the number needed, so a caller can size
    // its buffer and ask again.
    DWORD count = 1;
    KraResult tooSmall = Take(KraGetControllerHandles(id, list, &count));
    EXPECT_EQ(tooSmall.errorCode, Error::GENERAL_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(tooSmall.message, "Insufficient handle count passed into get controller handles\n");
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[0], 0u); // nothing written

    // Room for exactly the number of controllers is enough; the refusal applies only below it.
    count = 2;
    EXPECT_TRUE(Take(KraGetControllerHandles(id, list, &count)).Succeeded());
    EXPECT_EQ(std::vector<DWORD>(list, list + 2), all);

    _KRA_ControllerInfo info{};
    // 77 is not among the session's handles; the message repeats it in decimal.
    KraResult unknown = Take(KraGetControllerInfo(id, 77, &info));
    EXPECT_EQ(unknown.errorCode, Error::GENERAL_ERROR_INVALID_VALUE);
    EXPECT_EQ(unknown.message, "Invalid Handle passed in internalKraGetControllerInfo, Received: 77");
}

TEST_F(ControllerQueriesTest, AnEmptyMachineListsNothing) {
    DWORD id = open();
    DWORD count = 0;
    // A null list with a count of 0 is accepted because there is nothing to store. With the
    // server's two controllers a count this small would be refused.
    EXPECT_TRUE(Take(KraGetControllerHandles(id, nullptr, &count)).Succeeded());
    EXPECT_EQ(count, 0u);
}

} // namespace

namespace {

TEST(ControllerListLookups, NamesAndSecondaryKinds) {
    EXPECT_STREQ(ControllerListNameOf(0x5A30), "Quarn(R) Q400 Series Secondary SATA RAID Controller");
    // An id outside the list gives a fixed text and not a null pointer, so the name can be used as
    // a string without a check. Id 0 is handled the same way.
    EXPECT_STREQ(ControllerListNameOf(0x5AFF), "Unknown Controller");
    EXPECT_STREQ(ControllerListNameOf(0), "Unknown Controller");
    // Secondary controllers are told apart by device id, and an id that is not in the list, such
    // as 0, counts as not secondary.
    EXPECT_TRUE(IsSecondarySataController(0x5A32));
    EXPECT_FALSE(IsSecondarySataController(0x5A2C));
    EXPECT_FALSE(IsSecondarySataController(0));
}

} // namespace
