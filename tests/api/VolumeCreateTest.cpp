// Creating volumes through the C API on a simulated SATA controller: the
// volume a discovery shows afterwards, the size rule of the parse step's
// answer, the request sequence, the clean-up after a failure, the source
// disk's property update and the create in the free space of an array.
#include "VolumeCreateTestMachine.h"

#include "sim/PhysicalDriveDriver.h"
#include "sim/VolumeCreation.h"

namespace {

namespace Words = Sim::RaidGroups;

// Creates volumes on a simulated six-disk SATA controller and compares what the API returns with
// what the simulated driver then holds. Helpers build the parameter record, run the create and
// look the volume up by name through a discovery, while direct reads of the driver's store show
// checkboxes, triggers and volume records. A successful create claims its disks, stages a record
// for a parse step, then stages it again for the create trigger. Failure tests break that chain at
// a chosen request, because what is undone depends on how far it got.
constexpr char MIRROR[] = "Mirror";
// A role pairs state with usage, so a disk given back with the right usage but another state still
// fails the comparison.
constexpr DiskRole PASS_THROUGH{KraDiskStateNormal, KraDiskUsagePassThru};
constexpr DiskRole MEMBER{KraDiskStateNormal, KraDiskUsageArrayMember};
// The 1 TB disks: 1953525168 sectors of 512 bytes are 953869 MiB.
constexpr std::uint64_t TERABYTE_DISK_MB = 953869;

class VolumeCreateFlowTest : public VolumeCreateSataTest {
protected:
    // Maps a serial number to the index the driver's disk records use, by matching the trimmed
    // serial in each port's identify data. An unknown serial fails the test but does not stop it,
    // and the 0 returned can also be a real ordinal, so read the "no disk" failure first.
    unsigned ordinalOf(const char* serial) {
        for (std::size_t port = 0; port < sata_.model->ports.size(); ++port) {
            if (sata_.model->ports[port].disk &&
                Sim::AtaIdentify::TrimmedText(sata_.model->ports[port].disk->identify,
                                              Sim::AtaIdentify::WORD_SERIAL,
                                              Sim::AtaIdentify::SERIAL_WORDS) == serial) {
                return Sim::MachineBuilder::RaidOrdinalOfPort(sata_, port);
            }
        }
        ADD_FAILURE() << "no disk " << serial;
        return 0;
    }
    // The RAID ordinals in the controller's order (by port).
    std::vector<unsigned> raidOrdinals() {
        std::vector<unsigned> ordinals;
        // Empty ports are not skipped here, which works because the fixture puts a disk on every
        // port. The request sequence test depends on this order, as the driver writes are compared
        // one by one.
        for (std::size_t port = 0; port < sata_.model->ports.size(); ++port) {
            ordinals.push_back(Sim::MachineBuilder::RaidOrdinalOfPort(sata_, port));
        }
        return ordinals;
    }
    // The member checkboxes as the driver holds them.
    std::vector<std::uint32_t> memberCheckboxes() {
        std::vector<std::uint32_t> boxes;
        for (unsigned ordinal : raidOrdinals()) {
            boxes.push_back(store().DiskWords(ordinal)[Words::Disk::MEMBER_CHECKBOX]);
        }
        return boxes;
    }
    // Size 0 asks for the largest size, and the default disks are the two 1 TB ones that the size
    // cases calculate with.
    Created createMirror(std::uint64_t size, const char* first = FREE_DISKS[2],
                         const char* second = FREE_DISKS[3]) {
        // The parameter record holds only a pointer into this vector, so the vector must stay
        // alive and unresized until create returns.
        std::vector<std::uint32_t> disks = diskHandles({first, second});
        _ZUL_CreateFromDisksParams params = fromDisks(disks, MIRROR, Raid1);
        params.volumeSizeBytes = size;
        return create(params);
    }
};

// This is a macro so that a fatal failure leaves the calling test and is reported at its line. The
// argument is expanded several times, so pass a variable and not a call that creates a volume.
#define ASSERT_CREATED(created)                                                                              \
    ASSERT_TRUE((created).result.Succeeded()) << std::hex << (created).result.errorCode << " "               \
                                              << (created).result.message << " / " << (created).result.debug

TEST_F(VolumeCreateFlowTest, MirrorFromTwoFreeDisksIsFoundByADiscovery) {
    Created created = createMirror(0, FREE_DISKS[0], FREE_DISKS[1]);
    ASSERT_CREATED(created);
    std::optional<_KRA_VolumeInfo> volume = volumeNamed(MIRROR);
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(created.handle, volume->volumeHandle);
    EXPECT_EQ(volume->kraRaidLevel, Raid1);
    EXPECT_EQ(volume->numDisks, 2u);
    EXPECT_EQ(volume->stripSize, StripSize64kB);
    // Handle 0 means no array, so stop here instead of querying an array with it.
    ASSERT_NE(volume->arrayHandle, 0u);
    _KRA_ArrayInfo array = arrayInfo(volume->arrayHandle);
    EXPECT_EQ(array.numDisks, 2u);
    EXPECT_EQ(array.numVolumes, 1u);
    for (const char* serial : {FREE_DISKS[0], FREE_DISKS[1]}) {
        _KRA_EndDeviceInfo disk = diskInfo(serial);
        EXPECT_EQ(roleOf(disk), MEMBER) << serial;
        EXPECT_EQ(disk.arrayHandle, volume->arrayHandle) << serial;
    }
    // A free disk that was not named in the request must keep its role.
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), PASS_THROUGH);
    // The member checkboxes are left cleared.
    EXPECT_EQ(memberCheckboxes(), std::vector<std::uint32_t>(6, 0));
    expectNoViolations();
}

// The size rule of the parse step's answer L (the largest size the driver offers).
struct SizeCase {
    // Becomes the test's name suffix, so it must be unique among the cases and made of letters,
    // digits or underscores.
    const char* what;
    std::int64_t
        requestedMB; // from L; the requested size in bytes is L + requested MiB, or a byte offset below
    // Signed, because it is added to the largest size and may shrink it; it has no effect when
    // zero is set.
    std::int64_t extraBytes;
    bool zero;
    std::uint64_t createdMB; // 0: refused
};

class VolumeCreateSizeTest : public VolumeCreateFlowTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(VolumeCreateSizeTest, SizeRuleOfTheLargestSize) {
    const SizeCase& c = GetParam();
    const std::uint64_t largest = TERABYTE_DISK_MB << 20;
    // The sum is done in signed arithmetic so that a negative offset works. For "Half",
    // 1000204140544 - 500102070272 gives 500102070272 bytes, which is 476934.5 MiB, and the driver
    // is expected to hold 476934.
    std::uint64_t size =
        c.zero ? 0 : static_cast<std::uint64_t>(static_cast<std::int64_t>(largest) + c.extraBytes);
    Created created = createMirror(size);
    if (c.createdMB == 0) {
        EXPECT_EQ(created.result.status, 6u);
        EXPECT_EQ(created.result.message, "Invalid volume size");
        EXPECT_EQ(created.handle, 0xFFFFFFFFu);
        EXPECT_FALSE(volumeNamed(MIRROR).has_value());
        // The clean-up gave the claimed disks back.
        EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), PASS_THROUGH);
        EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[3])), PASS_THROUGH);
        // Trigger 2 runs disk actions, so having it last shows that giving the disks back was the
        // final step and no create trigger followed the refusal.
        EXPECT_EQ(store().Triggers().back(), 2u);
    } else {
        ASSERT_CREATED(created);
        ASSERT_EQ(store().VolumeCount(), 1u);
        EXPECT_EQ(store().VolumeWords(0)[Words::Volume::SIZE_MB], c.createdMB);
    }
    EXPECT_EQ(memberCheckboxes(), std::vector<std::uint32_t>(6, 0));
}

// An excess below LARGEST / 20 is cut down to the largest size, and one that reaches it is
// refused. The integer quotient is 50010207027 bytes, so 50010207026 extra still creates 953869
// MiB while one byte more fails.
constexpr std::int64_t LARGEST = static_cast<std::int64_t>(TERABYTE_DISK_MB << 20);
INSTANTIATE_TEST_SUITE_P(
    CreateSizes, VolumeCreateSizeTest,
    testing::Values(SizeCase{"Largest", 0, 0, false, TERABYTE_DISK_MB},
                    SizeCase{"Zero", 0, 0, true, TERABYTE_DISK_MB},
                    SizeCase{"Half", 0, -LARGEST / 2, false, TERABYTE_DISK_MB / 2},
                    SizeCase{"ExcessBelowOneTwentieth", 0, LARGEST / 20 - 1, false, TERABYTE_DISK_MB},
                    SizeCase{"ExcessOfOneTwentieth", 0, LARGEST / 20, false, 0}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.what); });

// One create from disks with a journaling drive, request by request.
TEST_F(VolumeCreateFlowTest, RequestSequenceOfACreateFromDisksWithAJournalingDrive) {
    // Handles are looked up before the log restarts, so that requests made by the lookups cannot
    // appear among the create's steps.
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3], FREE_DISKS[4]});
    DWORD journaling = diskHandle(FREE_DISKS[0]);
    _ZUL_CreateFromDisksParams params = fromDisks(disks, "Parity", Raid5);
    params.raidWriteHole = RwhPolicyJournalingDrive;
    params.journalingDrive = journaling;
    TestSupport::RequestLog log(machine_);
    log.Restart();
    Created created = create(params);
    ASSERT_CREATED(created);

    std::vector<std::string> steps;
    for (const Sim::LoggedRequest& request : log.Sent()) {
        std::uint32_t index = 0, value = 0;
        // Shorter requests carry no value to read; index and value then stay 0.
        if (request.input.size() >= TestSupport::RequestLog::DATA + 4) {
            index = Platform::ReadLe32(&request.input[TestSupport::RequestLog::INDEX1]);
            value = Platform::ReadLe32(&request.input[TestSupport::RequestLog::DATA]);
        }
        // Must be tested before the general prefix below, which field74 matches too and which
        // would log it as a plain field write.
        if (request.kind == "raid.set.field74") {
            steps.push_back("trigger " + std::to_string(value));
        } else if (request.kind.rfind("raid.set.field", 0) == 0) {
            std::string field = request.kind.substr(std::strlen("raid.set.field"));
            bool indexed = field == "199" || field == "200" || field == "209";
            // The value is printed as signed so that 0xFFFFFFFF reads as -1, the form the expected
            // steps for fields 72 and 76 use.
            steps.push_back(field + (indexed ? "[" + std::to_string(index) + "]" : "") + "=" +
                            std::to_string(static_cast<std::int32_t>(value)));
        } else if (request.kind == "raid.set.group4") {
            // The number at offset 20 of the record is the volume size in MiB: 0 for the parse
            // step, the chosen size for the create.
            steps.push_back("record " + std::to_string(Platform::ReadLe32(
                                            &request.input[TestSupport::RequestLog::DATA + 20])));
        } else if (request.kind == "raid.get.group4") {
            steps.push_back("read record");
        }
    }

    std::vector<std::string> expected;
    std::vector<unsigned> ordinals = raidOrdinals();
    // One disk action writes field 209 for each disk, the code for the target and 0 for the
    // others, and then fires a single trigger. With six disks that is seven steps, and the zeros
    // keep an earlier code from being run again on another disk.
    auto diskAction = [&](unsigned target, std::uint32_t code) {
        for (unsigned ordinal : ordinals) {
            expected.push_back("209[" + std::to_string(ordinal) +
                               "]=" + std::to_string(ordinal == target ? code : 0));
        }
        expected.push_back("trigger 2");
    };
    // The boxes are cleared on all disks first and only then set for the chosen ones; an empty
    // list therefore expresses a plain clearing.
    auto checkboxes = [&](const char* field, std::vector<unsigned> checked) {
        for (unsigned ordinal : ordinals) {
            expected.push_back(std::string(field) + "[" + std::to_string(ordinal) + "]=0");
        }
        for (unsigned ordinal : checked) {
            expected.push_back(std::string(field) + "[" + std::to_string(ordinal) + "]=1");
        }
    };
    std::vector<unsigned> members = {ordinalOf(FREE_DISKS[2]), ordinalOf(FREE_DISKS[3]),
                                     ordinalOf(FREE_DISKS[4])};
    for (unsigned member : members) {
        diskAction(member, 1); // claim
    }
    // A second pass over the members: the write cache is turned off only after the last claim, not
    // disk by disk.
    for (unsigned member : members) {
        diskAction(member, 16); // write cache off
    }
    diskAction(ordinalOf(FREE_DISKS[0]), 1); // the journaling drive: claim, then journaling
    diskAction(ordinalOf(FREE_DISKS[0]), 6);
    checkboxes("200", {ordinalOf(FREE_DISKS[0])});
    // The whole set-up is sent twice, for the parse and for the create, and only the size differs.
    auto setUp = [&](std::uint64_t sizeMB) {
        checkboxes("199", members);
        expected.push_back("72=-1");
        expected.push_back("76=-1");
        expected.push_back("record " + std::to_string(sizeMB));
    };
    setUp(0);
    expected.push_back("trigger 4");
    expected.push_back("read record");
    // RAID 5 over three disks leaves two disks' worth of data, so the size is 2 * 953869 = 1907738
    // MiB.
    setUp(2 * TERABYTE_DISK_MB);
    expected.push_back("trigger 5");
    checkboxes("199", {});
    EXPECT_EQ(steps, expected);

    std::optional<_KRA_VolumeInfo> volume = volumeNamed("Parity");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->volumeHandle, created.handle);
    EXPECT_EQ(volume->kraRaidLevel, Raid5);
    EXPECT_EQ(volume->zulRwhMode, static_cast<std::uint32_t>(KraRwhModeJournalingDrive));
    EXPECT_EQ(volume->journalingDriveHandle, journaling);
    EXPECT_EQ(volume->totalSize, (2 * TERABYTE_DISK_MB) << 20);
    EXPECT_EQ(diskInfo(FREE_DISKS[2]).writeCachePolicy, static_cast<std::uint32_t>(KraWriteCachePolicyOff));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[0])), (DiskRole{KraDiskStateNormal, KraDiskUsageJournaling}));
    expectNoViolations();
}

TEST_F(VolumeCreateFlowTest, FailurePastTheParseStepGivesTheClaimedDisksBack) {
    // Scripted numbers are used up in trigger order: two zeros let the two claims pass and the
    // third number hits the parse. The clean-up's own triggers have none scripted, so they can
    // succeed.
    store().ScriptErrorNum(0); // the claims
    store().ScriptErrorNum(0);
    store().ScriptErrorNum(Sim::VolumeCreation::Refusal::NAME_NOT_UNIQUE); // the parse
    Created created = createMirror(0);
    EXPECT_EQ(created.result.status, 16u);
    EXPECT_EQ(created.result.errorCode, 0xA0060007u);
    EXPECT_EQ(created.result.message, "TriggerTransaction operation failed for Trigger: ParseCreation");
    EXPECT_NE(created.result.debug.find("Trigger ParseCreate failed"), std::string::npos)
        << created.result.debug;
    // A failed create overwrites the caller's initial 0x12345678 with this value.
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), PASS_THROUGH);
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[3])), PASS_THROUGH);
    EXPECT_EQ(memberCheckboxes(), std::vector<std::uint32_t>(6, 0));
    EXPECT_EQ(store().VolumeCount(), 0u);
}

TEST_F(VolumeCreateFlowTest, CreateTriggerThatFailsWithoutAnErrorNumberFailsTheCreate) {
    // The fourth trigger: after the two claims and the parse step.
    machine_.InjectFault(Sim::Faults::Win32Error("raid.set.field74", 0, 4));
    Created created = createMirror(0);
    std::vector<Sim::LoggedRequest> triggers = machine_.LogOf("raid.set.field74");
    ASSERT_GE(triggers.size(), 4u);
    // Confirms that the fault struck the create trigger, 5, and not a claim or the parse, in case
    // the sequence before it changes.
    EXPECT_EQ(Platform::ReadLe32(&triggers[3].input[TestSupport::RequestLog::DATA]), 5u);
    EXPECT_FALSE(created.result.Succeeded());
    EXPECT_EQ(created.result.errorType, 1u);
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    EXPECT_EQ(store().VolumeCount(), 0u);
    EXPECT_FALSE(volumeNamed(MIRROR).has_value());
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), PASS_THROUGH);
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[3])), PASS_THROUGH);
}

TEST_F(VolumeCreateFlowTest, FailureBeforeTheParseStepLeavesTheClaims) {
    // Field 200 is written after the claims and before the parse, even when no journaling drive is
    // asked for, so this fault lands exactly between the two.
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.set.field200", 11));
    Created created = createMirror(0);
    EXPECT_EQ(created.result.status, 36u);
    EXPECT_EQ(created.result.message, "");
    EXPECT_NE(created.result.debug.find("Unable to clear jdCheckbox before create volume"),
              std::string::npos);
    // No clean-up: the claimed disks stay claimed, and nothing was staged.
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), (DiskRole{KraDiskStateNormal, KraDiskUsageUnknown}));
    // The record is what stages a volume, so no write of it means the create stopped before the
    // parse set-up was complete.
    EXPECT_EQ(machine_.LogOf("raid.set.group4").size(), 0u);
}

TEST_F(VolumeCreateFlowTest, VolumeNotFoundByNameLeavesTheHandle) {
    // The driver shows the new volume (ordinal 0) under another name.
    store().BreakWord(Words::VOLUME, 0, 0, Words::Volume::NAME, 0x656D6F48);
    Created created = createMirror(0);
    ASSERT_CREATED(created);
    // The create succeeds, but its lookup by name finds nothing, so the handle keeps the initial
    // value that create() passed in.
    EXPECT_EQ(created.handle, 0x12345678u);
    EXPECT_EQ(store().VolumeCount(), 1u);
}

TEST_F(VolumeCreateFlowTest, WriteHolePolicyThreeIsRefusedEvenUninitialised) {
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3]});
    _ZUL_CreateFromDisksParams params = fromDisks(disks, MIRROR, Raid1);
    params.raidWriteHole = RwhPolicyInvalid;
    Created created = create(params);
    EXPECT_EQ(created.result.status, 5u);
    EXPECT_EQ(created.result.message, "Wrong state for RAID Write hole");
    EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    EXPECT_KRA_OK(KraFinalize());
    // With the library finalised, the bad policy still gives status 5 while a valid one gives 12
    // below: the policy check comes before the check for initialisation.
    created = create(params);
    EXPECT_EQ(created.result.status, 5u);
    EXPECT_EQ(created.result.errorCode, 0xA0010005u);
    params.raidWriteHole = RwhPolicyOff;
    EXPECT_EQ(create(params).result.status, 12u);
    EXPECT_TRUE(store().Triggers().empty());
}

TEST_F(VolumeCreateFlowTest, NameRuleComesBeforeTheWorker) {
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3]});
    // A leading space, a backslash and an empty name are each refused before a trigger is sent.
    for (const char* name : {" Lead", "Back\\slash", ""}) {
        Created created = create(fromDisks(disks, name, Raid1));
        EXPECT_EQ(created.result.status, 5u) << name;
        EXPECT_EQ(created.handle, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(store().Triggers().empty());
}

TEST_F(VolumeCreateFlowTest, KeepingTheSourceDisksDataUpdatesItsProperties) {
    Created created = [&] {
        std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3]});
        _ZUL_CreateFromDisksParams params = fromDisks(disks, MIRROR, Raid1);
        // Naming a member as source keeps its data: it is not claimed, and the create uses trigger
        // 6 instead of 5.
        params.source = disks[0];
        return create(params);
    }();
    ASSERT_CREATED(created);
    // Only the other disk was claimed; the source became a member by the driver's create.
    EXPECT_EQ(store().Triggers(), (std::vector<std::uint32_t>{2, 4, 6}));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), MEMBER);
    // The drives were given their serials in the order of FREE_DISKS, so index 2 is the source
    // disk and index 3 the other member.
    EXPECT_EQ(drives_[2]->propertyUpdates, 1u);
    EXPECT_EQ(drives_[3]->propertyUpdates, 0u);
    std::vector<Sim::LoggedRequest> writes = machine_.LogOf("raid.set.field72");
    // One write for the parse and one for the create; field 72 carries the source's ordinal where
    // a create without a source writes -1.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(Platform::ReadLe32(&writes[0].input[TestSupport::RequestLog::DATA]), ordinalOf(FREE_DISKS[2]));
}

TEST_F(VolumeCreateFlowTest, Raid10KeepingDataNeedsAnotherStripSizeThan128kB) {
    std::vector<std::uint32_t> disks =
        diskHandles({FREE_DISKS[1], FREE_DISKS[2], FREE_DISKS[3], FREE_DISKS[4]});
    _ZUL_CreateFromDisksParams params = fromDisks(disks, "Ten", Raid10, StripSize128kB);
    params.source = disks[0];
    EXPECT_EQ(create(params).result.status, 4u);
    // The same record without a source is accepted, which shows that the refusal comes from
    // combining the strip size with kept data.
    params.source = 0;
    Created created = create(params);
    ASSERT_CREATED(created);
    std::optional<_KRA_VolumeInfo> volume = volumeNamed("Ten");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->kraRaidLevel, Raid10);
    EXPECT_EQ(volume->numDisks, 4u);
}

TEST_F(VolumeCreateFlowTest, RuleOfTheWorkerForAnInvalidWriteHolePolicy) {
    Session session;
    // The worker is called directly here, past the C API's own policy check, so the test has to
    // supply a populated session itself.
    ASSERT_TRUE(CConsolidatedError::IsSuccessful(session.Populate()));
    std::vector<std::uint32_t> disks = diskHandles({FREE_DISKS[2], FREE_DISKS[3]});
    std::vector<DWORD> list(disks.begin(), disks.end());
    CConsolidatedError error = internalKraVolumeCreate(&session, list.data(), 2, 0, 0, MIRROR, Raid1,
                                                       StripSize64kB, 0, RwhPolicyInvalid, 0);
    // The worker's code and message differ from the status 5 and "Wrong state for RAID Write hole"
    // that the C API gives for the same policy.
    EXPECT_EQ(error.GetErrorCode(), 0xA001001Cu);
    EXPECT_EQ(error.ErrorMessageText(), "Invalid RAID Write Hole mode");
}

} // namespace
