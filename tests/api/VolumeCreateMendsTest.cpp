// The safe choices of a volume create: a nested C API call that fails is a
// failure with its status's own code and at most its message, a member whose
// write cache stays on ends the create before anything is staged, and a
// record that cannot be read while the rules run ends the create.
#include "VolumeCreateTestMachine.h"

#include "api/actions/NestedCallResult.h"

#include <memory>

namespace {

namespace Words = Sim::RaidGroups;
using Error = CConsolidatedError;

TEST(NestedCallResultTest, EveryStatusButZeroIsAFailureWithItsOwnCode) {
    struct Case {
        std::uint32_t status;
        std::uint32_t code;
    } cases[] = {{23, 0xA00000AA}, {26, 0xA0000003}, {27, 0xA001001B}, {38, 0xA0000003},
                 {46, 0xA001002E}, {47, 0xA0040405}, {16, 0xA0010010}, {2, 0xA0010002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        _KRA_Error record{};
        record.status = static_cast<_ZUL_Status>(c.status);
        record.errorType = 4;
        Error error = FailureOfNestedCall(record);
        EXPECT_EQ(error.GetErrorType(), Error::ERROR_TYPE_CODE);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_FALSE(error.HasErrorMessage());
        // The short map would have called these a success.
        if (c.status == 23 || c.status >= 26) {
            EXPECT_EQ(KraStatusToErrorCode(record.status), Error::ERROR_NO_ERROR);
        }
    }
    _KRA_Error success{};
    EXPECT_TRUE(Error::IsSuccessful(FailureOfNestedCall(success)));
    EXPECT_TRUE(Error::IsSuccessful(FailureOfNestedCallWithMessage(success)));
}

// Of the record's texts only the message is carried over, and only when asked for.
TEST(NestedCallResultTest, DebugLinesStayWithTheNestedRecord) {
    Error failure;
    failure.SetError(Error::GENERAL_ERROR_DRIVER_BUSY, "busy", "while staging");
    _KRA_Error record = ConvertToKraError(failure);
    Error withMessage = FailureOfNestedCallWithMessage(record);
    EXPECT_EQ(withMessage.GetErrorType(), Error::ERROR_TYPE_CODE);
    EXPECT_EQ(withMessage.GetErrorCode(), 0xA00000AAu);
    EXPECT_EQ(withMessage.ErrorMessageText(), "busy");
    EXPECT_FALSE(withMessage.HasDebugInformation());
    Error withoutTexts = FailureOfNestedCall(record);
    EXPECT_EQ(withoutTexts.GetErrorCode(), 0xA00000AAu);
    EXPECT_FALSE(withoutTexts.HasErrorMessage());
    EXPECT_FALSE(withoutTexts.HasDebugInformation());
    CleanupKraError(&record);
}

class VolumeCreateMendsTest : public VolumeCreateSataTest {
protected:
    // A RAID 5 of the disks of ports 2, 3 and 5 with the given write-hole policy
    // (the journaling drive: the disk of port 0).
    Created createParity(std::uint32_t policy) {
        std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3], FREE_DISKS[4]});
        _ZUL_CreateFromDisksParams params = fromDisks(disks, "Parity", Raid5);
        params.raidWriteHole = policy;
        params.journalingDrive = policy == RwhPolicyJournalingDrive ? diskHandle(FREE_DISKS[0]) : 0;
        return create(params);
    }
    // The driver accepts the next triggers and refuses the one after them.
    void refuseTriggerAfter(int accepted) {
        for (int trigger = 0; trigger < accepted; ++trigger) {
            store().ScriptErrorNum(0);
        }
        store().ScriptErrorNum(Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
    }
    bool parseTriggered() {
        const std::vector<std::uint32_t>& triggers = store().Triggers();
        return std::find(triggers.begin(), triggers.end(), Sim::RaidTrigger::PARSE_CREATION) !=
               triggers.end();
    }

    // A create that ended at marking the journaling drive: the nested record's
    // status, code and message, none of its debug lines, nothing staged.
    void expectEndedAtJournalingDrive(const Created& created, std::uint32_t status, std::uint32_t code,
                                      const char* message) {
        EXPECT_EQ(created.result.status, status);
        EXPECT_EQ(created.result.errorType, 4u);
        EXPECT_EQ(created.result.errorCode, code);
        EXPECT_EQ(created.result.message, message);
        EXPECT_EQ(created.result.debug, "");
        EXPECT_EQ(created.handle, 0xFFFFFFFFu);
        EXPECT_FALSE(parseTriggered());
        EXPECT_EQ(store().VolumeCount(), 0u);
    }
};

TEST_F(VolumeCreateMendsTest, WriteCacheThatCannotBeTurnedOffEndsTheCreate) {
    // Three claims succeed; the first write-cache step is refused by the driver.
    refuseTriggerAfter(3);
    Created created = createParity(RwhPolicyDistributed);
    EXPECT_EQ(created.result.status, 25u);
    EXPECT_EQ(created.result.errorCode, 0xA0010019u);
    EXPECT_EQ(created.result.message, "");
    EXPECT_NE(created.result.debug.find("Unable to disable cache on disk"), std::string::npos)
        << created.result.debug;
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    EXPECT_FALSE(parseTriggered());
    EXPECT_EQ(machine_.LogOf("raid.set.group4").size(), 0u);
    EXPECT_EQ(store().VolumeCount(), 0u);
}

TEST_F(VolumeCreateMendsTest, WriteCacheThatStillReadsAsOnEndsTheCreate) {
    // The driver accepts the write-cache step, but the member's record still shows the cache on.
    store().BreakWord(Words::DISK, ordinalOfPort(3), 0, Words::Disk::WRITE_CACHE, 1);
    Created created = createParity(RwhPolicyDistributed);
    EXPECT_EQ(created.result.status, 25u);
    EXPECT_EQ(created.result.debug, "turning cache off on one of raid members failed");
    EXPECT_FALSE(parseTriggered());
    EXPECT_EQ(store().VolumeCount(), 0u);
}

// Without write-hole protection the cache is left alone and the create goes on.
TEST_F(VolumeCreateMendsTest, WithoutWriteHoleProtectionTheCacheStaysOn) {
    store().BreakWord(Words::DISK, ordinalOfPort(3), 0, Words::Disk::WRITE_CACHE, 1);
    Created created = createParity(RwhPolicyOff);
    ASSERT_TRUE(created.result.Succeeded()) << created.result.message << " / " << created.result.debug;
    for (const Sim::LoggedRequest& request : machine_.LogOf("raid.set.field209")) {
        EXPECT_NE(Platform::ReadLe32(&request.input[TestSupport::RequestLog::DATA]),
                  Sim::RaidDiskAction::DISABLE_WRITE_CACHE);
    }
}

TEST_F(VolumeCreateMendsTest, BusyDriverWhileMarkingTheJournalingDriveIsAFailure) {
    // Staging one disk action writes all six RAID disks; the claims and the
    // write-cache steps of the three members come first, then the journaling
    // drive's claim, whose last write stays busy through all its retries.
    auto before = static_cast<unsigned>(machine_.LogOf("raid.set.field209").size());
    unsigned last = before + 3 * 6 + 3 * 6 + 6;
    for (unsigned call = last; call < last + 1 + 5; ++call) {
        machine_.InjectFault(Sim::Faults::Busy("raid.set.field209", call));
    }
    expectEndedAtJournalingDrive(createParity(RwhPolicyJournalingDrive), 23, 0xA00000AA,
                                 "Driver is Busy enumerating hardware");
}

// The nested call's record has the trigger's message and three debug lines of
// its own; the create carries the message only.
TEST_F(VolumeCreateMendsTest, RefusedJournalingDriveGivesTheNestedMessageOnly) {
    // The claims and write-cache steps of the three members succeed; the
    // driver refuses the journaling drive's claim.
    refuseTriggerAfter(6);
    expectEndedAtJournalingDrive(createParity(RwhPolicyJournalingDrive), 16, 0xA0010010,
                                 "TriggerTransaction operation failed for Trigger: DiskActions");
}

// The source disk's record read after the create fails in the nested query's
// own discovery: the create reports the query's status without its texts.
struct SourceQueryFault {
    const char* what;
    const char* kind;
    unsigned first; // call number, counted from the create's first call of the kind
    unsigned count;
    std::uint32_t status;
    std::uint32_t code;
};

class VolumeCreateSourceQueryTest : public VolumeCreateSataTest,
                                    public testing::WithParamInterface<SourceQueryFault> {};

TEST_P(VolumeCreateSourceQueryTest, FailedSourceQueryHasNoText) {
    const SourceQueryFault& c = GetParam();
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3]});
    _ZUL_CreateFromDisksParams params = fromDisks(disks, "Mirror", Raid1);
    params.source = disks[0];
    auto before = static_cast<unsigned>(machine_.LogOf(c.kind).size());
    for (unsigned call = before + c.first; call < before + c.first + c.count; ++call) {
        machine_.InjectFault(Sim::Faults::Win32Error(c.kind, 31, call));
    }
    Created created = create(params);
    EXPECT_EQ(created.result.status, c.status);
    EXPECT_EQ(created.result.errorType, 4u);
    EXPECT_EQ(created.result.errorCode, c.code);
    EXPECT_EQ(created.result.message, "");
    EXPECT_EQ(created.result.debug, "");
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    // The volume was created; the operating system was not told.
    EXPECT_EQ(store().VolumeCount(), 1u);
    EXPECT_EQ(drives_[2]->propertyUpdates, 0u);
}

INSTANTIATE_TEST_SUITE_P(SourceQueries, VolumeCreateSourceQueryTest,
                         testing::Values(
                             // The create's session identifies the six disks; the nested query's
                             // session finds none of them: status 2 with the invalid-handle message.
                             SourceQueryFault{"SourceDiskNotFound", "miniport.identify", 7, 6, 2, 0xA0010002},
                             // The create's session and the three triggers' checks read the
                             // controller's group 7 times; the nested discovery's read fails: status
                             // 16 with the discovery's debug lines.
                             SourceQueryFault{"DiscoveryFails", "raid.get.group1", 8, 1, 16, 0xA0010010}),
                         [](const testing::TestParamInfo<SourceQueryFault>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(VolumeCreateMendsTest, VolumeRecordThatCannotBeReadEndsTheRules) {
    // Two volumes of one name: the volume filler renames one, and that write fails.
    for (const auto& [first, second] : {std::pair<std::size_t, std::size_t>{0, 1}, {2, 3}}) {
        Sim::RaidArraySpec array;
        array.members = {ordinalOfPort(first), ordinalOfPort(second)};
        Sim::RaidVolumeSpec volume;
        volume.array = store().AddArray(array);
        volume.name = "Twin";
        volume.raidLevel = 1;
        volume.numDomains = 2;
        store().AddVolume(volume);
    }
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.set.field834", 11));
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[4]});
    Created created = create(fromDisks(disks, "Single", RaidSDR0));
    EXPECT_NE(created.result.status, 0u);
    EXPECT_EQ(created.result.errorCode, 0xA005000Bu);
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    // Nothing was claimed.
    EXPECT_TRUE(store().Triggers().empty());
}

TEST_F(VolumeCreateMendsTest, SourceRecordThatCannotBeReadEndsTheRules) {
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3]});
    _ZUL_CreateFromDisksParams params = fromDisks(disks, "Mirror", Raid1);
    params.source = 0x7777;
    Created created = create(params);
    EXPECT_EQ(created.result.status, 2u);
    EXPECT_EQ(created.result.errorCode, 0xA0000004u);
    EXPECT_EQ(created.result.message,
              "Invalid Handle passed in internalKraGetEndDeviceInfo, Received: 30583");
    EXPECT_EQ(created.result.debug, "Disk is invalid(?) in internalKraVolumeCreate");
    EXPECT_TRUE(store().Triggers().empty());
}

} // namespace
