// Disk and volume transactions on a simulated SATA controller: what is staged
// on which record, the validation re-reads, the trigger and its wait, the busy
// retries and the configuration status that comes back, in virtual time.
#include "ModelTestMachine.h"

#include "model/DiskTransaction.h"
#include "model/Session.h"
#include "model/VolumeTransaction.h"
#include "platform/ByteOrder.h"
#include "support/RequestLog.h"

#include <string>
#include <vector>

namespace {

using Error = CConsolidatedError;
namespace Kinds = Sim::RaidConfigKinds;
namespace Words = Sim::RaidGroups;

// Offsets in a framed GET_SET_RAID_PARAMS request and its reply.
constexpr DWORD PARAMS = 28;
constexpr DWORD DATA = PARAMS + 52;

constexpr char PENDING_TEXT[] =
    "Changes are still pending in the configuration. Not going to trigger the action!";
constexpr char TIMEOUT_TEXT[] = "TimedOut waiting for transaction to complete!";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A SATA controller whose disks on ports 0, 1 and 2 have RAID records (ordinals
// 0 to 2) and whose disk on port 4 has none; the disks of ports 0 and 2 form an
// array with two volumes, the disk of port 1 is a pass-through disk. The controller is populated in a session
// and its device is locked as an action locks it.
class TransactionTest : public ModelTest {
protected:
    void SetUp() override {
        Sim::SimController model = sataModel();
        model.ports[4].disk->raidRecord = false;
        built_ = builder_.AddSataRaidController(model);
        Sim::RaidArraySpec array;
        array.members = {0, 2};
        Sim::RaidVolumeSpec volume;
        volume.array = store().AddArray(array);
        volume.name = "System";
        store().AddVolume(volume);
        volume.name = "Data";
        store().AddVolume(volume);
        populateSession();
    }
    void TearDown() override { DeviceLocator::Unlock(device_); }

    void populateSession() {
        entry_ = entryOfKind(DEVICE_KIND_SATA_RAID);
        Error error;
        session_.PopulateController(ControllerKind::Ahci, entry_, 0, error);
        ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
        ASSERT_EQ(session_.GetControllers().size(), 1u);
        controller_ = session_.GetControllers().front().get();
        device_ = DeviceLocator::Lock(entry_);
        ASSERT_NE(device_, nullptr);
        log_.Restart();
    }

    Sim::RaidConfigStore& store() { return *built_.raidConfig; }
    DWORD diskHandle(DWORD ordinal) const { return controller_->GetDiskByOrdinal(ordinal)->GetHandle(); }
    DWORD volumeHandle(DWORD ordinal) const { return controller_->GetVolumeByOrdinal(ordinal)->GetHandle(); }

    Error runDisk(DWORD ordinal, DiskActionCode code) {
        DiskTransaction transaction(controller_->GetHandle(), diskHandle(ordinal));
        return transaction.singleDiskTransaction(session_, device_, code);
    }
    Error runVolume(DWORD ordinal, VolumeActionCode code) {
        VolumeTransaction transaction(controller_->GetHandle(), volumeHandle(ordinal));
        return transaction.singleVolumeTransaction(session_, device_, code);
    }

    // The requests since the session was populated.
    std::vector<Sim::LoggedRequest> sent() const { return log_.Sent(); }
    std::vector<std::string> kindsSent() const { return log_.Kinds(); }
    // (ordinal, value) of each one-field write of the kind, in order.
    TestSupport::RequestLog::Writes writesOf(const std::string& kind) const { return log_.WritesOf(kind); }
    // The fault on calls first to last (counted from the session's population on).
    void injectOnCalls(const std::string& kind, unsigned first, unsigned last,
                       const std::function<Sim::Fault(unsigned)>& fault) {
        unsigned before = 0;
        for (const auto& request : machine_.Log()) {
            before += request.kind == kind ? 1 : 0;
        }
        for (unsigned call = first; call <= last; ++call) {
            machine_.InjectFault(fault(before + call));
        }
    }
    void busyOnCalls(const std::string& kind, unsigned first, unsigned last) {
        injectOnCalls(kind, first, last, [&](unsigned call) { return Sim::Faults::Busy(kind, call); });
    }
    static std::vector<DWORD> pauses(std::size_t count, DWORD milliseconds) {
        return std::vector<DWORD>(count, milliseconds);
    }
    static std::vector<DWORD> sleepsSince(std::size_t start) {
        std::vector<DWORD> sleeps = TestSupport::Clock().Sleeps();
        return {sleeps.begin() + static_cast<std::ptrdiff_t>(start), sleeps.end()};
    }
    // Reads the configuration record until the pending change has ended.
    void drainPendingChange() {
        Sim::RecordWords record;
        while (store().ChangePending()) {
            store().ReadRecord(Words::CONTROLLER, 0, 0, record);
        }
    }

    Sim::BuiltController built_;
    Session session_;
    DeviceLocatorEntry* entry_ = nullptr;
    Controller* controller_ = nullptr;
    HANDLE device_ = nullptr;
    TestSupport::RequestLog log_{machine_};
};

TEST_F(TransactionTest, DiskActionIsStagedOnEveryRaidDiskThenValidatedAndTriggered) {
    ASSERT_EQ(controller_->GetDisks().size(), 4u);
    Error result = runDisk(1, DiskActionCodeClaim);
    EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
    EXPECT_FALSE(result.HasDebugInformation());

    // Field 209 on each RAID disk in the order of the disk list, the action on
    // the target only; the disk of port 4 has no record and gets no write.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (const auto& disk : controller_->GetDisks()) {
        if (disk->HasRaidRecord()) {
            expected.emplace_back(disk->GetOrdinal(),
                                  disk->GetOrdinal() == 1 ? DWORD{DiskActionCodeClaim} : DWORD{0});
        }
    }
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(writesOf(Kinds::DISK_ACTION), expected);
    EXPECT_EQ(kindsSent(),
              (std::vector<std::string>{Kinds::DISK_ACTION, Kinds::DISK_ACTION, Kinds::DISK_ACTION,
                                        Kinds::DISK_READ, Kinds::DISK_READ, Kinds::DISK_READ,
                                        Kinds::CONFIG_READ, Kinds::TRIGGER, Kinds::CONFIG_READ}));
    EXPECT_EQ(writesOf(Kinds::TRIGGER), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}}));
    EXPECT_EQ(store().DiskWords(1)[Words::Disk::USAGE], Sim::RaidDiskUsage::AVAILABLE);
    EXPECT_EQ(TestSupport::Clock().SleepCount(), 0u);
    // The session's model objects stay as they were read.
    EXPECT_EQ(controller_->GetDiskByOrdinal(1)->GetRaidDiskGroup()->GetDiskUsageCode(),
              Sim::RaidDiskUsage::PASS_THROUGH);
    expectNoViolations();
}

// Claim and then mark as spare, two steps of one transaction, as marking a
// disk as spare runs them; the change lands after the counters fall.
TEST_F(TransactionTest, ClaimThenSpareLandsAfterThePendingReads) {
    store().SetPendingReads(3);
    DiskTransaction transaction(controller_->GetHandle(), diskHandle(1));
    Error result = transaction.singleDiskTransaction(session_, device_, DiskActionCodeClaim);
    ASSERT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
    EXPECT_EQ(store().DiskWords(1)[Words::Disk::USAGE], Sim::RaidDiskUsage::AVAILABLE);
    result = transaction.singleDiskTransaction(session_, device_, DiskActionCodeSpare);
    ASSERT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
    EXPECT_EQ(store().DiskWords(1)[Words::Disk::USAGE], Sim::RaidDiskUsage::SPARE);
    EXPECT_EQ(store().Triggers(), (std::vector<std::uint32_t>{2, 2}));
    // Each wait found the change pending on three reads: a pause after each.
    EXPECT_EQ(TestSupport::Clock().Sleeps(), pauses(6, 100));
}

TEST_F(TransactionTest, StagingThatTheRereadDoesNotConfirmStopsBeforeTheTrigger) {
    const DWORD staged = DATA + 4 * Words::Disk::STAGED_ACTION;
    const DWORD serial = DATA + 4 * Words::Disk::SERIAL;
    const struct {
        const char* name;
        // Faults on the re-reads of the disk records (1-based, from the first re-read).
        unsigned firstRead, lastRead;
        std::function<Sim::Fault(unsigned)> fault;
        DWORD code;
        const char* message;
        const char* debug;
    } cases[] = {
        {"target still shows no action", 2, 2,
         [&](unsigned call) { return Sim::Faults::Patch32(Kinds::DISK_READ, staged, 0, call); },
         Error::RAID_CONFIG_STATUS_CONFIG_CHANGED, "",
         "Could not validate the setup of disk transaction, config of disks has changed"},
        {"another disk shows an action", 3, 3,
         [&](unsigned call) {
             return Sim::Faults::Patch32(Kinds::DISK_READ, staged, DiskActionCodeSpare, call);
         },
         Error::RAID_CONFIG_STATUS_CONFIG_CHANGED, "",
         "Could not validate the setup of disk transaction, config of disks has changed"},
        {"another disk took the ordinal", 3, 3,
         [&](unsigned call) { return Sim::Faults::Patch32(Kinds::DISK_READ, serial, 0x5857454E, call); },
         Error::RAID_CONFIG_STATUS_CONFIG_CHANGED, "",
         "Could not validate the setup of disk transaction, config of disks has changed"},
        {"both record lengths refused", 1, 2,
         [&](unsigned call) { return Sim::Faults::Win32Error(Kinds::DISK_READ, ERROR_GEN_FAILURE, call); },
         Error::ERROR_WIN32_ERROR, nullptr, "Could not get current disk information for disk index: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.ClearFaults();
        log_.Restart();
        injectOnCalls(Kinds::DISK_READ, c.firstRead, c.lastRead, c.fault);
        Error result = runDisk(1, DiskActionCodeNormal);
        EXPECT_TRUE(Error::IsError(result));
        EXPECT_EQ(result.GetErrorCode(), c.code);
        if (c.message != nullptr) {
            EXPECT_EQ(result.ErrorMessageText(), c.message);
        }
        EXPECT_TRUE(contains(result.DebugInformationText(), c.debug)) << result.DebugInformationText();
        EXPECT_EQ(writesOf(Kinds::TRIGGER).size(), 0u);
    }
    // The shorter record of older drivers is taken when the full one is refused.
    machine_.ClearFaults();
    store().SetShortDiskRecord(true);
    store().SetFailed(1, true); // the driver marks only a failed disk normal
    Error result = runDisk(1, DiskActionCodeNormal);
    EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
    EXPECT_EQ(store().Triggers(), std::vector<std::uint32_t>{2});
}

// A RAID disk whose record could not be read at population is not in the
// model; its ordinal cannot be validated.
TEST_F(TransactionTest, RaidDiskMissingFromTheModelFailsValidation) {
    DeviceLocator::Unlock(device_);
    session_.deleteControllers();
    injectOnCalls(Kinds::DISK_READ, 1, 2, [](unsigned call) {
        return Sim::Faults::Win32Error(Kinds::DISK_READ, ERROR_GEN_FAILURE, call);
    });
    populateSession();
    ASSERT_EQ(controller_->GetDiskByOrdinal(0), nullptr);
    machine_.ClearFaults();
    Error result = runDisk(1, DiskActionCodeNormal);
    EXPECT_EQ(result.GetErrorType(), Error::ERROR_TYPE_CODE);
    EXPECT_EQ(result.GetErrorCode(), Error::GENERAL_ERROR_INVALID_VALUE);
    EXPECT_EQ(result.ErrorMessageText(), "Could not get disk by LOZ ordinal");
    EXPECT_EQ(writesOf(Kinds::DISK_ACTION).size(), 2u);
    EXPECT_TRUE(store().Triggers().empty());
}

// Busy answers to the staging of one disk: once more at once, then a pause of a
// second after each busy retry, five retries at most.
TEST_F(TransactionTest, BusyDiskStagingIsRetriedFiveTimes) {
    const struct {
        unsigned busyWrites;
        std::size_t writes;
        std::size_t pauses;
    } cases[] = {{1, 2, 0}, {2, 3, 1}, {5, 6, 4}, {6, 6, 5}, {9, 6, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busyWrites);
        machine_.ClearFaults();
        std::size_t sleepStart = TestSupport::Clock().SleepCount();
        log_.Restart();
        // The last RAID disk of the list: its result is the staging's.
        busyOnCalls(Kinds::DISK_ACTION, 3, 2 + c.busyWrites);
        Error result = runDisk(1, DiskActionCodeClaim);
        auto writes = writesOf(Kinds::DISK_ACTION);
        EXPECT_EQ(writes.size(), 2 + c.writes);
        EXPECT_EQ(sleepsSince(sleepStart), pauses(c.pauses, 1000));
        if (c.busyWrites > 5) {
            EXPECT_TRUE(Error::IsBusy(result));
            EXPECT_TRUE(contains(result.DebugInformationText(),
                                 "Could not get set disk Action in DiskTransaction::singleDiskTransaction"));
            EXPECT_EQ(writesOf(Kinds::TRIGGER).size(), 0u);
        } else {
            EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
            EXPECT_EQ(writesOf(Kinds::TRIGGER).size(), 1u);
        }
    }
}

// The result carried out of the staging is the last disk's: a failure on an
// earlier disk that the re-read does not notice lets the transaction go on.
TEST_F(TransactionTest, StagingCarriesTheLastDisksResult) {
    busyOnCalls(Kinds::DISK_ACTION, 1, 6);
    Error result = runDisk(1, DiskActionCodeClaim);
    EXPECT_TRUE(Error::IsSuccessful(result));
    EXPECT_EQ(TestSupport::Clock().Sleeps(), pauses(5, 1000));
    EXPECT_EQ(store().Triggers(), std::vector<std::uint32_t>{2});
}

// A change still pending (here another program's): nothing is triggered and
// the action reports the driver as busy, since the change was not made.
TEST_F(TransactionTest, PendingChangeIsNotTriggeredAndReportsBusy) {
    const struct { std::uint32_t diskActions, volumeActions; } cases[] = {{1, 0}, {0, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diskActions * 10 + c.volumeActions);
        store().StartForeignChange(c.diskActions, c.volumeActions, 50);
        log_.Restart();
        Error result = runDisk(0, DiskActionCodeLocate);
        EXPECT_EQ(result.GetErrorType(), Error::ERROR_TYPE_CODE);
        EXPECT_EQ(result.GetErrorCode(), Error::GENERAL_ERROR_DRIVER_BUSY);
        EXPECT_TRUE(contains(result.DebugInformationText(), PENDING_TEXT)) << result.DebugInformationText();
        EXPECT_TRUE(store().Triggers().empty());
        EXPECT_EQ(kindsSent().back(), Kinds::CONFIG_READ);
        // The staging stays in the records; nothing was carried out.
        EXPECT_EQ(store().DiskWords(0)[Words::Disk::STAGED_ACTION], DiskActionCodeLocate);
        drainPendingChange();
    }
    EXPECT_EQ(TestSupport::Clock().SleepCount(), 0u);
}

// The configuration status after the change: as a code of its own (1 to 41),
// the C API's invalid size (14), or unspecified (anything else).
TEST_F(TransactionTest, ConfigurationStatusAfterTheTriggerBecomesTheError) {
    const struct {
        std::uint32_t errorNum;
        DWORD code;
    } cases[] = {{5, 0xA0060005},  {14, 0xA0010006}, {29, 0xA006001D},
                 {42, 0xA006001D}, {1, 0xA0060001},  {41, 0xA0060029},
                 {13, 0xA006000D}, {15, 0xA006000F}, {0xFFFFFFFF, 0xA006001D}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorNum);
        store().ScriptErrorNum(c.errorNum);
        Error result = runDisk(1, DiskActionCodeClaim);
        EXPECT_EQ(result.GetErrorType(), Error::ERROR_TYPE_CODE);
        EXPECT_EQ(result.GetErrorCode(), c.code);
        EXPECT_EQ(result.ErrorMessageText(), "TriggerTransaction operation failed for Trigger: DiskActions");
        EXPECT_EQ(result.DebugInformationText(), "Unable to verify the trigger!");
    }
    // Each trigger found the last status in ErrorNum and cleared it first.
    auto clears = writesOf(Kinds::CLEAR_ERROR_NUM);
    EXPECT_EQ(clears.size(), std::size(cases) - 1);
    EXPECT_EQ(store().DiskWords(1)[Words::Disk::USAGE], Sim::RaidDiskUsage::PASS_THROUGH);
}

TEST_F(TransactionTest, ErrorNumThatCannotBeClearedStopsTheTrigger) {
    store().ControllerWords()[Words::Controller::ERROR_NUM] = 27;
    store().SetFailed(0, true); // the driver marks only a failed disk normal
    injectOnCalls(Kinds::CLEAR_ERROR_NUM, 1, 1, [](unsigned call) {
        return Sim::Faults::RaidStatusWord(Kinds::CLEAR_ERROR_NUM, Sim::RaidStatus::INVALID_REQUEST, call);
    });
    Error result = runDisk(0, DiskActionCodeNormal);
    EXPECT_EQ(result.GetErrorCode(), Error::RAID_LOZ_STATUS_INVALID_REQUEST);
    EXPECT_TRUE(
        contains(result.DebugInformationText(), "Unable to clear Error. Not going to trigger the action!"));
    EXPECT_TRUE(store().Triggers().empty());

    result = runDisk(0, DiskActionCodeNormal);
    EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
    EXPECT_EQ(store().ControllerWords()[Words::Controller::ERROR_NUM], 0u);
}

// A driver busy for the whole wait: the first read and 500 more, 100 ms apart.
TEST_F(TransactionTest, DriverBusyForTheWholeWait) {
    busyOnCalls(Kinds::CONFIG_READ, 2, 502);
    Error result = runDisk(1, DiskActionCodeClaim);
    EXPECT_TRUE(Error::IsBusy(result));
    EXPECT_TRUE(contains(result.DebugInformationText(), TIMEOUT_TEXT)) << result.DebugInformationText();
    EXPECT_TRUE(contains(result.DebugInformationText(), "Unable to verify the trigger!"));
    EXPECT_EQ(TestSupport::Clock().Sleeps(), pauses(500, 100));
    EXPECT_EQ(machine_.CountOf(Kinds::TRIGGER), 1u);
}

// Busy reads during the wait are waited through; a change still pending after
// the last read is a success with the debug text: it was sent and may still land.
TEST_F(TransactionTest, WaitThatRunsOutAfterTheTriggerSucceeds) {
    store().SetPendingReads(1000);
    busyOnCalls(Kinds::CONFIG_READ, 2, 4);
    Error result = runDisk(1, DiskActionCodeClaim);
    EXPECT_TRUE(Error::IsSuccessful(result));
    EXPECT_TRUE(contains(result.DebugInformationText(), TIMEOUT_TEXT)) << result.DebugInformationText();
    EXPECT_FALSE(contains(result.DebugInformationText(), "Unable to verify the trigger!"));
    EXPECT_EQ(TestSupport::Clock().Sleeps(), pauses(500, 100));
    // The population's read, the trigger's and the wait's 501.
    EXPECT_EQ(machine_.CountOf(Kinds::CONFIG_READ), 1u + 1u + 501u);
    EXPECT_TRUE(store().ChangePending());
}

TEST_F(TransactionTest, WaitStopsAtAReadThatFails) {
    store().SetPendingReads(10);
    busyOnCalls(Kinds::CONFIG_READ, 2, 2);
    injectOnCalls(Kinds::CONFIG_READ, 4, 4, [](unsigned call) {
        return Sim::Faults::Win32Error(Kinds::CONFIG_READ, ERROR_GEN_FAILURE, call);
    });
    Error result = runDisk(1, DiskActionCodeClaim);
    EXPECT_EQ(result.GetErrorType(), Error::ERROR_TYPE_WIN32);
    EXPECT_EQ(result.GetWin32Error(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_TRUE(contains(result.DebugInformationText(), TIMEOUT_TEXT));
    EXPECT_TRUE(contains(result.DebugInformationText(), "Unable to verify the trigger!"));
    EXPECT_EQ(TestSupport::Clock().Sleeps(), pauses(2, 100));

    // A failing first read of the wait ends it without the time-out text.
    machine_.ClearFaults();
    drainPendingChange();
    injectOnCalls(Kinds::CONFIG_READ, 2, 2, [](unsigned call) {
        return Sim::Faults::Win32Error(Kinds::CONFIG_READ, ERROR_GEN_FAILURE, call);
    });
    result = runDisk(1, DiskActionCodeClaim);
    EXPECT_EQ(result.GetErrorType(), Error::ERROR_TYPE_WIN32);
    EXPECT_FALSE(contains(result.DebugInformationText(), TIMEOUT_TEXT));
}

TEST_F(TransactionTest, VolumeActionIsStagedOnEveryVolumeThenValidatedAndTriggered) {
    store().SetPendingReads(2);
    Error result = runVolume(1, VolumeActionCodeVerify);
    EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
    EXPECT_EQ(writesOf(Kinds::VOLUME_ACTION),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, VolumeActionCodeVerify}}));
    EXPECT_EQ(kindsSent(),
              (std::vector<std::string>{Kinds::VOLUME_ACTION, Kinds::VOLUME_ACTION, Kinds::VOLUME_READ,
                                        Kinds::VOLUME_READ, Kinds::CONFIG_READ, Kinds::TRIGGER,
                                        Kinds::CONFIG_READ, Kinds::CONFIG_READ, Kinds::CONFIG_READ}));
    EXPECT_EQ(store().Triggers(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(store().VolumeWords(1)[Words::Volume::STATE], 7u);
    EXPECT_EQ(store().VolumeWords(0)[Words::Volume::STATE], 0u);

    store().ScriptErrorNum(18);
    result = runVolume(0, VolumeActionCodeNormal);
    EXPECT_EQ(result.GetErrorCode(), 0xA0060012u);
    EXPECT_EQ(result.ErrorMessageText(), "TriggerTransaction operation failed for Trigger: VolumeActions");
    expectNoViolations();
}

TEST_F(TransactionTest, VolumeStagingFailsAtOnceWhenBusyAndValidatesNames) {
    busyOnCalls(Kinds::VOLUME_ACTION, 2, 2);
    Error result = runVolume(0, VolumeActionCodeDelete);
    EXPECT_TRUE(Error::IsBusy(result));
    EXPECT_TRUE(contains(result.DebugInformationText(),
                         "Could not get set volume Action in VolumeTransaction::singleVolumeTransaction"));
    EXPECT_EQ(writesOf(Kinds::VOLUME_ACTION).size(), 2u);
    EXPECT_EQ(TestSupport::Clock().SleepCount(), 0u);
    EXPECT_TRUE(store().Triggers().empty());

    const struct {
        const char* name;
        unsigned read;
        DWORD offset;
        std::uint32_t value;
        DWORD code;
        const char* debug;
    } cases[] = {
        {"renamed by another program", 2, DATA + 4 * Words::Volume::NAME, 0x656D6F48, 0xA006001B,
         "Could not validate the setup of volume transaction, config of volumes has changed"},
        {"target not staged", 1, DATA + 4 * Words::Volume::STAGED_ACTION, 0, 0xA006001B,
         "Could not validate the setup of volume transaction, config of volumes has changed"},
        {"record refused", 2, PARAMS + 48, Sim::RaidStatus::TABLE_ERROR, 0xA0050007,
         "Could not get current volume information for volume index: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.ClearFaults();
        injectOnCalls(Kinds::VOLUME_READ, c.read, c.read, [&](unsigned call) {
            return Sim::Faults::Patch32(Kinds::VOLUME_READ, c.offset, c.value, call);
        });
        result = runVolume(0, VolumeActionCodeDelete);
        EXPECT_EQ(result.GetErrorCode(), c.code);
        EXPECT_TRUE(contains(result.DebugInformationText(), c.debug)) << result.DebugInformationText();
        EXPECT_TRUE(store().Triggers().empty());
    }
    EXPECT_EQ(store().VolumeCount(), 2u);
}

// The triggers of the create, expand and migration flows, called directly, with
// the driver scripted to fail whatever change they start: each failure names
// its trigger.
TEST_F(TransactionTest, BareTriggerNamesItsTriggerWhenItFails) {
    constexpr DWORD NOT_IMPLEMENTED = 0xA0060013;
    const struct {
        RaidCfgTrigger trigger;
        const char* name;
        DWORD code;
    } cases[] = {{RaidCfgTrigger::ParseCreation, "ParseCreation", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::CreateVolume, "CreateVolume", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::CreateVolumeFromDisk, "CreateVolumeFromDisk", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::ParseExpand, "ParseExpand", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::ExpandArray, "ExpandArray", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::ParseMigration, "ParseMigration", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::MigrateVolume, "MigrateVolume", NOT_IMPLEMENTED},
                 {RaidCfgTrigger::ResetConfiguration, "ResetConfiguration", NOT_IMPLEMENTED},
                 {static_cast<RaidCfgTrigger>(11), "Unknown", NOT_IMPLEMENTED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeTransaction transaction(controller_->GetHandle(), 0);
        // The driver's answer is scripted: whatever change the trigger starts, it fails.
        store().ScriptErrorNum(19);
        Error result = transaction.TriggerTransaction(device_, c.trigger);
        EXPECT_EQ(result.GetErrorCode(), c.code);
        EXPECT_EQ(result.ErrorMessageText(),
                  std::string("TriggerTransaction operation failed for Trigger: ") + c.name);
        EXPECT_EQ(store().Triggers().back(), static_cast<std::uint32_t>(c.trigger));
    }
    EXPECT_STREQ(RaidCfgTriggerName(RaidCfgTrigger::NoneTrigger), "NoneTrigger");
    EXPECT_STREQ(RaidCfgTriggerName(RaidCfgTrigger::DiskActions), "DiskActions");
    EXPECT_STREQ(RaidCfgTriggerName(RaidCfgTrigger::VolumeActions), "VolumeActions");
    EXPECT_TRUE(store().Triggers().size() == std::size(cases));
}

} // namespace
