// The end-device query on the simulated machines: every disk kind, the state
// and usage rules as the driver's records hold them, the sizes of the identify
// data, the legacy address with its host byte, and the legacy address map.
#include "ApiTestMachine.h"

#include "api/KraArrayQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/LegacyScsiAddressMap.h"
#include "locator/DeviceLocator.h"
#include "platform/Sync.h"
#include "sim/Faults.h"
#include "sim/ManagementDriver.h"

#include <cstring>

namespace {

using Sim::RaidGroups::Disk::STATE_FLAGS;
using Sim::RaidGroups::Disk::USAGE;

// The text must not be longer than the width: the subtraction is unsigned, so a longer text would
// ask for an enormous run of blanks and throw. "QS2400A0001" has 11 characters, so a width of 20
// adds nine blanks.
std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

class EndDeviceQueryTest : public ApiTest {
protected:
    // The record of the disk with the serial (trimmed) among the session's end devices.
    _KRA_EndDeviceInfo infoOf(DWORD session, const std::string& serial) {
        // Handles say nothing about which disk they stand for, so the records are read one by one
        // until the serial fits. The first fit in list order wins.
        for (DWORD handle : handlesOf(&KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info{};
            EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
            // rfind from position 0 is a prefix test, which lets a caller pass the bare serial
            // although SATA records keep trailing blanks. It also means that no serial on a
            // machine may be the beginning of another one.
            if (std::string(info.serialNo).rfind(serial, 0) == 0) {
                return info;
            }
        }
        // ADD_FAILURE does not end the test. The caller goes on with a zeroed record, so more
        // expectations may fail after this one; the first message is the one to read.
        ADD_FAILURE() << "no end device " << serial;
        return {};
    }
};

TEST_F(EndDeviceQueryTest, SataDisksOfTheMixedServerAsTheirRecordsAndIdentifyDataHoldThem) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    DWORD session = openSession();
    // The SATA and the NVMe controller; the spanning one is not taken beside the NVMe one.
    EXPECT_EQ(handlesOf(&KraGetEndDeviceHandles, session).size(), 12u);

    _KRA_EndDeviceInfo member = infoOf(session, "QS2400A0001");
    EXPECT_STREQ(member.serialNo, padded("QS2400A0001", 20).c_str());
    EXPECT_STREQ(member.model, padded("Quarn SSD QX400 480GB", 40).c_str());
    EXPECT_STREQ(member.firmware, "QF1.04  ");
    EXPECT_EQ(member.diskType, 1u);
    EXPECT_EQ(member.deviceType, 1u);
    // More sectors than 28 bits count: the 48-bit count holds the size.
    EXPECT_EQ(member.totalSize, 937703088ull * 512);
    EXPECT_EQ(member.hasNCQSupport, 1u);
    EXPECT_EQ(member.ncqDepth, 32u);
    unsigned memberOrdinal = Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 0);
    EXPECT_EQ(member.writeCachePolicy,
              server.sata.raidConfig->DiskWords(memberOrdinal)[Sim::RaidGroups::Disk::WRITE_CACHE] != 0 ? 2u
                                                                                                        : 1u);
    EXPECT_EQ(member.blockSize, 512u);
    EXPECT_EQ(member.usage, 1u);
    EXPECT_EQ(member.kraDiskUsage, 1u);
    EXPECT_EQ(member.state, 6u);
    EXPECT_EQ(member.kraDiskState, 6u);
    EXPECT_NE(member.arrayHandle, 0u);
    EXPECT_NE(member.raidInfoHandle, 0u);
    EXPECT_EQ(member.isPrebootVisible, 1u);
    EXPECT_EQ(member.diskSecuritySetting, 1u);
    // The session has NVMe and spanning controllers: the host byte is the controller's index.
    EXPECT_EQ(member.endDeviceAddress.scsiAddress.bus, 0u);

    _KRA_EndDeviceInfo spare = infoOf(session, "QH1000B0003");
    EXPECT_EQ(spare.usage, 4u);
    EXPECT_EQ(spare.arrayHandle, 0u);
    EXPECT_EQ(spare.endDeviceAddress.scsiAddress.bus, 2u);
    EXPECT_EQ(spare.currentSpeed, 2u);

    _KRA_EndDeviceInfo locked = infoOf(session, "QH1000B0004");
    EXPECT_EQ(locked.state, 7u);
    EXPECT_EQ(locked.kraDiskState, 7u);
    // Security supported and enabled (locked), high level.
    EXPECT_EQ(locked.diskSecuritySetting, 2u);
    expectNoViolations();
}

TEST_F(EndDeviceQueryTest, NvmeAndSpanningDisksTakeTheirTextsFromTheRaidRecord) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    // The second NVMe drive's record has no firmware text.
    std::fill_n(server.nvme.raidConfig->DiskWords(1).begin() + Sim::RaidGroups::Disk::FIRMWARE, 2, 0u);
    DWORD session = openSession();

    _KRA_EndDeviceInfo nvme = infoOf(session, "QN1000M0201");
    EXPECT_EQ(nvme.diskType, 2u);
    // Unlike the SATA model, this one is compared without trailing blanks.
    EXPECT_STREQ(nvme.model, "Quarn NVMe QN1000");
    EXPECT_EQ(nvme.isSSD, 1u);
    EXPECT_EQ(nvme.locateLEDSupport, 1u);
    // Checks that the three size fields agree with each other; the next expectation then ties the
    // block count to the drive, so a wrong count cannot hide behind a matching product.
    EXPECT_EQ(nvme.totalSize, nvme.blockTotal * nvme.blockSize);
    EXPECT_EQ(nvme.blockTotal, 1953525168u);
    EXPECT_EQ(nvme.usage, 1u);

    // With its two firmware words zeroed, this drive comes back as type 0, where the untouched
    // first drive has type 2.
    EXPECT_EQ(infoOf(session, "QN1000M0202").diskType, 0u);
    expectNoViolations();
    (void)server;
}

TEST_F(EndDeviceQueryTest, SpanningDisksAreOfTheirOwnType) {
    // The controller is built alone on the machine because the mixed server's session does not
    // take a spanning controller beside the NVMe one.
    Sim::SimController model;
    model.objectName = "\\Device\\RaidPort2";
    model.SetPciIdentity(0x1F5A, 0x5C24, 0x1F5A, 0x0001, 0x01, 0x010400);
    model.driverVersion.major = 15;
    model.driverVersion.minor = 2;
    model.optionRomVersion = model.driverVersion;
    Sim::ControllerDictionaryFacts facts;
    facts.controllerType = 3;
    facts.prebootDriverType = 2;
    for (std::uint32_t index = 0; index < 2; ++index) {
        // Each port gets a bit of its own, 1 for port 0 and 2 for port 1, in step with the phy
        // added under the same index.
        facts.ports.push_back({index, 0, 1u << index});
        facts.phys.push_back({index, index, 4});
        Sim::DictionaryEndDevice drive;
        drive.portId = index;
        drive.targetId = index;
        // Index 0 gives QN2000S0101 and index 1 gives QN2000S0102, the disk queried below.
        drive.serialNumber = "QN2000S010" + std::to_string(index + 1);
        drive.modelNumber = "Quarn NVMe QN2000";
        drive.lbaCount = 3907029168;
        facts.endDevices.push_back(drive);
    }
    Sim::ControllerNodeSpec node;
    node.service = "rvVYREP";
    Sim::MachineBuilder(machine_).AddDictionaryController(model, facts, node);
    DWORD session = openSession();
    _KRA_EndDeviceInfo spanning = infoOf(session, "QN2000S0102");
    EXPECT_EQ(spanning.diskType, 3u);
    EXPECT_EQ(spanning.isPrebootVisible, 1u);
    EXPECT_EQ(spanning.usage, 2u);
    // 3907029168 sectors of 512 bytes are 2000398934016 bytes. The count still fits in 32 bits but
    // the product does not, so a size computed in 32 bits would fail here.
    EXPECT_EQ(spanning.totalSize, 3907029168ull * 512);
    expectNoViolations();
}

TEST_F(EndDeviceQueryTest, AHandleThatMatchesNoDiskNamesTheWorker) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD session = openSession();
    _KRA_EndDeviceInfo info{};
    ApiTestSupport::Outcome outcome = ApiTestSupport::Take(KraGetEndDeviceInfo(session, 777, &info));
    EXPECT_EQ(outcome.errorCode, 0xA0000004u);
    // The text names the internal worker, not the exported function that was called, and gives the
    // handle in decimal.
    EXPECT_EQ(outcome.message, "Invalid Handle passed in internalKraGetEndDeviceInfo, Received: 777");
}

TEST_F(EndDeviceQueryTest, AMemberRecordSendThatFailsWithoutAnErrorNumberIsReportedAndFreesTheEvent) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD session = openSession();
    DWORD member = 0;
    for (DWORD handle : handlesOf(&KraGetEndDeviceHandles, session)) {
        _KRA_EndDeviceInfo info{};
        EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
        if (info.arrayHandle != 0 && member == 0) {
            member = handle;
        }
    }
    ASSERT_NE(member, 0u);
    // A send that fails without an error number is a failed send, not a reply.
    machine_.InjectFault(Sim::Faults::Win32Error("raid.get.group6", 0));
    _KRA_EndDeviceInfo info{};
    ApiTestSupport::Outcome failed = ApiTestSupport::Take(KraGetEndDeviceInfo(session, member, &info));
    EXPECT_EQ(failed.errorType, 1u);
    EXPECT_EQ(failed.errorCode, 0x20000001u);
    machine_.ClearFaults();
    for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
        HANDLE event = DeviceLocator::GetEntry(index)->event;
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(Platform::WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "entry " << index;
        Platform::SetEvent(event);
    }
    EXPECT_KRA_OK(KraGetEndDeviceInfo(session, member, &info));
}

// A SATA controller with one RAID disk record per port disk, every disk of
// the table on its own port.
struct DiskRecordCase {
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // hold only letters and digits.
    const char* name;
    DWORD stateFlags;
    DWORD usageCode;
    std::uint32_t state;
    // Kept apart from state because the two can differ: the Incompatible row expects 10 in one and
    // 9 in the other.
    std::uint32_t kraDiskState;
    // Expected in both usage fields of the record, which is why the table has no second column for
    // it.
    std::uint32_t usage;
};

class DiskRecordRulesTest : public EndDeviceQueryTest, public testing::WithParamInterface<DiskRecordCase> {};

TEST_P(DiskRecordRulesTest, StateAndUsageComeFromTheRecord) {
    Sim::SimController model = Sim::Presets::SataWorkstationController();
    // Runs before the loop, so the disk of port 4 gets no RAID record and takes no part in the
    // test.
    model.ports[4].disk.reset();
    for (Sim::SataPort& port : model.ports) {
        if (port.disk) {
            port.disk->raidRecord = true;
        }
    }
    Sim::MachineBuilder builder(machine_);
    Sim::BuiltController sata = builder.AddSataRaidController(model);
    // The disk under test sits on port 2 and is found again below by its serial QH1000B0003. Its
    // record is changed before the session opens.
    unsigned ordinal = Sim::MachineBuilder::RaidOrdinalOfPort(sata, 2);
    // Port disks follow their disk's presence; the state word is taken whole here.
    sata.raidConfig->BreakWord(3, ordinal, 0, STATE_FLAGS, GetParam().stateFlags);
    sata.raidConfig->DiskWords(ordinal)[USAGE] = GetParam().usageCode;
    DWORD session = openSession();
    _KRA_EndDeviceInfo info = infoOf(session, "QH1000B0003");
    EXPECT_EQ(info.state, GetParam().state);
    EXPECT_EQ(info.kraDiskState, GetParam().kraDiskState);
    EXPECT_EQ(info.usage, GetParam().usage);
    EXPECT_EQ(info.kraDiskUsage, GetParam().usage);
    if (GetParam().state == 2) {
        EXPECT_EQ(info.locateLEDSupport, 0u);
        EXPECT_EQ(info.removeDiskSupport, 0u);
    }
}

// Every row keeps state bit 0x10, which alone gives state 6. Adding 0x4 gives 3 and adding 0x200
// gives 4. LockedAndOffline sets both 0x01000000 and 0x8000 and must still give the single state
// 7. Usage codes are translated, not copied: 0 becomes 1, 1 becomes 0 and 5 becomes 7, while 2, 3
// and 4 stay as they are.
INSTANTIATE_TEST_SUITE_P(Records, DiskRecordRulesTest,
                         testing::Values(DiskRecordCase{"Incompatible", 0x10010, 2, 10, 9, 2},
                                         DiskRecordCase{"LockedAndOffline", 0x01008010, 2, 7, 7, 2},
                                         DiskRecordCase{"Failed", 0x14, 0, 3, 3, 1},
                                         DiskRecordCase{"SmartEvent", 0x210, 4, 4, 4, 4},
                                         DiskRecordCase{"UsageCode1IsUnknown", 0x10, 1, 6, 6, 0},
                                         DiskRecordCase{"UsageCode5IsJournaling", 0x10, 5, 6, 6, 7},
                                         DiskRecordCase{"UsageCode3IsOfflineArray", 0x10, 3, 6, 6, 3}),
                         [](const testing::TestParamInfo<DiskRecordCase>& info) { return info.param.name; });

} // namespace
