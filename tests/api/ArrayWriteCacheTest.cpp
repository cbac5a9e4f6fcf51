// The array write cache on the mixed server: each volume's physical drive gets
// the new write-cache setting, its other cache settings kept; the failure texts.
#include "ControllerActionFixture.h"

#include "api/actions/ArrayActions.h"

namespace {

using namespace ControllerActionSupport;
using Sim::RaidGroups::Array::STATE;

// What the NVMe stripe's drive has before the tests change it: every field set
// away from its default, so that a field lost on the way shows.
Sim::DiskCacheSettings unusualCache() {
    Sim::DiskCacheSettings cache;
    cache.parametersSavable = true;
    cache.readCache = true;
    cache.writeCache = false;
    // The two priorities differ, so exchanging them would show, and both lie within the accepted
    // range of 0 to 2.
    cache.readRetentionPriority = 2;
    cache.writeRetentionPriority = 1;
    cache.disablePrefetchTransferLength = 0x1234;
    cache.prefetchScalar = true;
    cache.prefetchMinimum = 3;
    cache.prefetchMaximum = 0x0400;
    cache.prefetchMaximumBlocks = 0x0800;
    return cache;
}

// Gives the tests direct access to the simulated drives behind the two arrays: drive 0 for the
// SATA array, drive 1 for the NVMe array. Tests act through the C API and then compare the drive's
// own settings and counters.
class ArrayWriteCacheTest : public ControllerActionTest {
public:
    void SetUp() override {
        ControllerActionTest::SetUp();
        // The drives can be looked up only once the server is built, and the NVMe drive gets its
        // unusual settings before a test first asks for the array.
        buildServer();
        sataDrive_ = Sim::Presets::PhysicalDriveOf(machine_, 0);
        nvmeDrive_ = Sim::Presets::PhysicalDriveOf(machine_, 1);
        nvmeDrive_->cache = unusualCache();
    }

    // The handle is looked up again at each call, so it reflects what a test has changed on the
    // machine by then.
    DWORD sataArray() {
        return arrayOf(controllerOfType(KraControllerTypeAhci).controllerHandle).arrayHandle;
    }
    DWORD nvmeArray() {
        return arrayOf(controllerOfType(KraControllerTypeNvme).controllerHandle).arrayHandle;
    }

    // Every physical drive is closed again.
    void expectDrivesClosed() {
        for (unsigned number = 0; number < 4; ++number) {
            EXPECT_EQ(machine_.OpenHandles(Sim::Presets::PhysicalDriveOf(machine_, number)->Path()), 0u)
                << number;
        }
    }

    std::shared_ptr<Sim::PhysicalDrive> sataDrive_;
    std::shared_ptr<Sim::PhysicalDrive> nvmeDrive_;
};

TEST_F(ArrayWriteCacheTest, SwitchingOnChangesOnlyTheWriteCacheOfTheVolumesDrive) {
    DWORD array = nvmeArray();
    // The policy must be off at the start: asking for the policy already in force touches no
    // drive, and the checks below would have nothing to see.
    ASSERT_EQ(arrayOf(controllerOfType(KraControllerTypeNvme).controllerHandle).writeCachePolicy,
              KraWriteCachePolicyOff);
    // Cleared after the array lookup, so the log holds only the requests of the call under test.
    machine_.ClearLog();
    EXPECT_KRA_OK(KraArraySetWriteCacheState(array, 1));
    Sim::DiskCacheSettings expected = unusualCache();
    expected.writeCache = true;
    EXPECT_EQ(nvmeDrive_->cache, expected);
    EXPECT_EQ(nvmeDrive_->cacheReads, 1u);
    EXPECT_EQ(nvmeDrive_->cacheWrites, 1u);
    EXPECT_EQ(sataDrive_->cacheWrites, 0u);

    // The record written is the one read, with byte 2 (WriteCacheEnabled) changed.
    std::vector<Sim::LoggedRequest> sets = machine_.LogOf(Sim::PhysicalDriveKinds::SET_CACHE);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].path, nvmeDrive_->Path());
    EXPECT_EQ(sets[0].outputSize, 0u);
    // The 24 bytes follow unusualCache: three flags, then priority 2 at byte 4 and 1 at byte 8,
    // 0x1234 as 34 12 at byte 12, the scalar flag at 14, and 3, 0x0400 and 0x0800 at bytes 16, 18
    // and 20. The drive held 0 at byte 2 before the call.
    const std::vector<std::uint8_t> record = {1,    1,    1, 0, 2, 0, 0,    0,    1,    0,    0, 0,
                                              0x34, 0x12, 1, 0, 3, 0, 0x00, 0x04, 0x00, 0x08, 0, 0};
    EXPECT_EQ(sets[0].input, record);
    // The get came first, on the same drive.
    std::vector<std::string> kinds;
    // Other drives may be asked for their serial too while the right one is sought, so only the
    // requests to this drive are compared.
    for (const Sim::LoggedRequest& request : machine_.Log()) {
        if (request.path == nvmeDrive_->Path()) {
            kinds.push_back(request.kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{Sim::PhysicalDriveKinds::SERIAL_INQUIRY,
                                               Sim::PhysicalDriveKinds::GET_CACHE,
                                               Sim::PhysicalDriveKinds::SET_CACHE}));
    // The drive passed the change on to the RAID driver: the array shows it.
    EXPECT_EQ(arrayOf(controllerOfType(KraControllerTypeNvme).controllerHandle).writeCachePolicy,
              KraWriteCachePolicyOn);
    expectDrivesClosed();
    EXPECT_TRUE(deviceEventsFree());
    expectNoViolations();
}

TEST_F(ArrayWriteCacheTest, SwitchingOffTheSataMirrorReachesItsDrive) {
    ASSERT_TRUE(sataDrive_->cache.writeCache);
    EXPECT_KRA_OK(KraArraySetWriteCacheState(sataArray(), 0));
    EXPECT_FALSE(sataDrive_->cache.writeCache);
    EXPECT_TRUE(sataDrive_->cache.readCache);
    EXPECT_EQ(nvmeDrive_->cacheWrites, 0u);
    expectDrivesClosed();
}

TEST_F(ArrayWriteCacheTest, AskingForTheCurrentPolicyTouchesNoDrive) {
    DWORD sata = sataArray(), nvme = nvmeArray();
    // The SATA array is on and the NVMe array off at the start. The value 5 counts as on just as 1
    // does, so it asks for no change either.
    for (auto [array, enable] : {std::pair<DWORD, DWORD>{sata, 1}, {sata, 5}, {nvme, 0}}) {
        machine_.ClearLog();
        EXPECT_KRA_OK(KraArraySetWriteCacheState(array, enable));
        for (const Sim::LoggedRequest& request : machine_.Log()) {
            // Searching backwards from position 0 can match only at the start, so npos means that
            // the kind does not begin with "disk.".
            EXPECT_EQ(request.kind.rfind("disk.", 0), std::string::npos) << request.kind;
        }
    }
    // Not even a serial was asked for, so the policy is compared before the search for the drive
    // begins.
    EXPECT_EQ(sataDrive_->serialInquiries + nvmeDrive_->serialInquiries, 0u);
}

TEST_F(ArrayWriteCacheTest, WriteHoleModesZeroAndFiveCountAsOff) {
    struct Case {
        std::uint32_t mode;
        bool allowed;
    };
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{1, false}, Case{2, false}, Case{4, false}}) {
        SCOPED_TRACE(c.mode);
        nvme().raidConfig->DeviceConfigWords(0)[Sim::RaidGroups::DeviceConfig::RWH_MODE] = c.mode;
        // An allowed row leaves the cache on. Both the drive's setting and the array's word go
        // back to off, or the row for mode 1 would find the drive still on after mode 5 and fail.
        nvmeDrive_->cache.writeCache = false;
        nvme().raidConfig->ArrayWords(0)[Sim::RaidGroups::Array::WRITE_CACHE] = 0;
        KraResult result = Take(KraArraySetWriteCacheState(nvmeArray(), 1));
        EXPECT_EQ(result.Succeeded(), c.allowed) << std::hex << result.errorCode;
        EXPECT_EQ(nvmeDrive_->cache.writeCache, c.allowed);
    }
}

// The volumes of an array are handled in turn, and a refusal at the second does not undo the
// first. A caller that gets an error may therefore find part of the array changed.
TEST_F(ArrayWriteCacheTest, TheFirstVolumeKeepsItsChangeWhenTheSecondHasWriteHoleClosureOn) {
    Sim::RaidVolumeSpec second;
    second.name = "SataMirror2";
    // Array 0 is the one that already holds the SATA mirror, so a single call has to deal with
    // both volumes.
    second.array = 0;
    second.raidLevel = 1;
    second.numDomains = 2;
    second.sizeMB = 1000;
    second.rwhMode = 1;
    sata().raidConfig->AddVolume(second);
    KraResult result = Take(KraArraySetWriteCacheState(sataArray(), 0));
    EXPECT_EQ(result.errorCode, 0xA001001Cu);
    // The status is the low 16 bits of the code: 0x001C is 28.
    EXPECT_EQ(result.status, 28u);
    EXPECT_EQ(result.message, "Cannot change write cache policy when RAID Write Hole closure is turned on.");
    EXPECT_FALSE(sataDrive_->cache.writeCache);
    EXPECT_EQ(sataDrive_->cacheWrites, 1u);
    expectDrivesClosed();
}

// One way for the call to fail. The steps are functions taking the fixture because the table is
// built before any simulated machine exists.
struct FailureRow {
    const char* condition;
    std::function<void(ArrayWriteCacheTest&)> prepare;
    std::function<DWORD(ArrayWriteCacheTest&)> array;
    std::uint32_t code;
    const char* message;
    const char* debug;
    // How often the drive answered a read of its settings.
    unsigned cacheReads;
};

class ArrayWriteCacheFailureTest : public ArrayWriteCacheTest,
                                   public testing::WithParamInterface<FailureRow> {};

TEST_P(ArrayWriteCacheFailureTest, ReportsTheCodeAndTextsAndWritesNoDrive) {
    const FailureRow& row = GetParam();
    // The machine is changed before the handle is looked up, so the lookup already runs against
    // the faulty state.
    row.prepare(*this);
    DWORD array = row.array(*this);
    KraResult result = Take(KraArraySetWriteCacheState(array, 1));
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(result.errorCode, row.code) << std::hex << result.errorCode;
    EXPECT_EQ(result.message, row.message);
    EXPECT_EQ(result.debug, row.debug);
    // Several rows share the same code and text. The number of answered reads tells a failure
    // before or during the read (0) from one after it (1).
    EXPECT_EQ(nvmeDrive_->cacheReads, row.cacheReads);
    // Comparing all the settings shows that the drive is unchanged even in the row where a write
    // was attempted and refused.
    EXPECT_EQ(nvmeDrive_->cache, unusualCache());
    expectDrivesClosed();
    expectNoViolations();
}

const FailureRow failureRows[] = {
    {"handle 0", [](ArrayWriteCacheTest&) {}, [](ArrayWriteCacheTest&) { return DWORD{0}; }, 0xA0000006,
     "Failed to get controller", "myController is NULL!", 0},
    {"no array with the handle", [](ArrayWriteCacheTest&) {},
     [](ArrayWriteCacheTest&) { return DWORD{0xBAD0}; }, 0xA0000006,
     "Failed to get array\nFailed to get controller", "myController is NULL!", 0},
    {"array state not normal",
     [](ArrayWriteCacheTest& test) { test.nvme().raidConfig->ArrayWords(0)[STATE] = 7; },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA0010012, "", "", 0},
    {"write-hole closure on",
     [](ArrayWriteCacheTest& test) {
         test.nvme().raidConfig->DeviceConfigWords(0)[Sim::RaidGroups::DeviceConfig::RWH_MODE] = 1;
     },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA001001C,
     "Cannot change write cache policy when RAID Write Hole closure is turned on.", "", 0},
    {"no physical drive with the volume's serial",
     [](ArrayWriteCacheTest& test) { test.nvmeDrive_->serial = "SomeOtherDisk"; },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA001002E,
     "Cannot find correct handle. Restart is required", "", 0},
    {"cache setting refused",
     [](ArrayWriteCacheTest& test) {
         // Only the write fails, so the read before it still counts as answered.
         test.machine().InjectFault(
             Sim::Faults::Win32Error(Sim::PhysicalDriveKinds::SET_CACHE, ERROR_IO_DEVICE));
     },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA0040400, "Cannot set disk cache", "", 1},
    {"cache settings not readable",
     [](ArrayWriteCacheTest& test) {
         test.machine().InjectFault(
             Sim::Faults::Win32Error(Sim::PhysicalDriveKinds::GET_CACHE, ERROR_IO_DEVICE));
     },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA0040400, "Cannot set disk cache", "", 0},
    {"cache settings read short",
     [](ArrayWriteCacheTest& test) {
         // 20 bytes are fewer than the 24 of a full record, so the settings are refused although
         // the read itself succeeded.
         test.machine().InjectFault(Sim::Faults::BytesReturned(Sim::PhysicalDriveKinds::GET_CACHE, 20));
     },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA0040400, "Cannot set disk cache", "", 1},
    {"cache settings read with a flag out of range",
     [](ArrayWriteCacheTest& test) {
         // The first two bytes are flags. The value 0x0107 leaves one of them at 1 and makes the
         // other 7, which is neither 0 nor 1.
         test.machine().InjectFault(Sim::Faults::Patch16(Sim::PhysicalDriveKinds::GET_CACHE, 0, 0x0107));
     },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA0040400, "Cannot set disk cache", "", 1},
    {"cache settings read with a retention priority out of range",
     [](ArrayWriteCacheTest& test) {
         // Byte 8 is where the write retention priority starts, and 3 is just above the highest
         // accepted value, 2.
         test.machine().InjectFault(Sim::Faults::Patch32(Sim::PhysicalDriveKinds::GET_CACHE, 8, 3));
     },
     [](ArrayWriteCacheTest& test) { return test.nvmeArray(); }, 0xA0040400, "Cannot set disk cache", "", 1},
};

// Each row runs as a test of its own with a new fixture, so a fault injected for one row cannot
// reach the next.
INSTANTIATE_TEST_SUITE_P(Rows, ArrayWriteCacheFailureTest, testing::ValuesIn(failureRows), RowName());

// The drive itself holds a retention priority that no cache record can have
// (0x00600000 is none of 0 to 2 and outside any value an enumeration of them
// can take): the record is refused as read, nothing is written back.
TEST_F(ArrayWriteCacheTest, ARecordWithARetentionPriorityOutOfRangeIsNotWrittenBack) {
    struct Case {
        std::uint32_t readPriority;
        std::uint32_t writePriority;
    };
    // The rows spoil the read priority alone, the write priority alone, the read priority by the
    // smallest step (3), and both at once, so each field needs its own check.
    for (const Case& c :
         {Case{0x00600000, 1}, Case{2, 0x00600000}, Case{3, 0}, Case{0xFFFFFFFF, 0xFFFFFFFF}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.readPriority << " " << c.writePriority);
        // Starting from valid settings with the write cache off leaves the priorities as the only
        // reason to refuse, and gives the call a change to make.
        Sim::DiskCacheSettings garbled = unusualCache();
        garbled.readRetentionPriority = c.readPriority;
        garbled.writeRetentionPriority = c.writePriority;
        nvmeDrive_->cache = garbled;
        // Cleared for each row, so the count of one read below belongs to this row alone.
        machine_.ClearLog();
        KraResult result = Take(KraArraySetWriteCacheState(nvmeArray(), 1));
        EXPECT_EQ(result.errorType, 4u);
        EXPECT_EQ(result.errorCode, 0xA0040400u) << std::hex << result.errorCode;
        EXPECT_EQ(result.message, "Cannot set disk cache");
        EXPECT_EQ(machine_.CountOf(Sim::PhysicalDriveKinds::GET_CACHE), 1u);
        EXPECT_EQ(machine_.CountOf(Sim::PhysicalDriveKinds::SET_CACHE), 0u);
        // The unusable priorities stay on the drive as they were: the call neither corrects them
        // nor writes defaults.
        EXPECT_EQ(nvmeDrive_->cache, garbled);
    }
    // The drive's counter runs on through all four rows, so zero here covers them together.
    EXPECT_EQ(nvmeDrive_->cacheWrites, 0u);
    expectDrivesClosed();
    expectNoViolations();
}

TEST_F(ArrayWriteCacheTest, AFailedReadOfTheSettingsWritesNothing) {
    machine_.InjectFault(Sim::Faults::Win32Error(Sim::PhysicalDriveKinds::GET_CACHE, ERROR_IO_DEVICE));
    machine_.ClearLog();
    EXPECT_EQ(Take(KraArraySetWriteCacheState(nvmeArray(), 1)).errorCode, 0xA0040400u);
    // Counting requests shows that no write was even tried, which unchanged settings on the drive
    // alone could not prove.
    EXPECT_EQ(machine_.CountOf(Sim::PhysicalDriveKinds::SET_CACHE), 0u);
}

} // namespace
