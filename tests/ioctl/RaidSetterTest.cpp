// The setters and policy getters: what reaches the driver's configuration, how
// their replies are checked, and the name-carrying setters' value holders.
#include "RaidConfigTestSupport.h"

#include "ioctl/CIoctlRaidCfgGroup.h"
#include "ioctl/CIoctlRaidCfgSetters.h"
#include "ioctl/CIoctlRaidDeviceCfg.h"
#include "ioctl/CIoctlRaidDeviceCfgSetters.h"
#include "ioctl/CIoctlRaidDiskGroup.h"
#include "ioctl/CIoctlRaidDiskSetters.h"
#include "ioctl/CIoctlRaidNewVolumeGroup.h"
#include "ioctl/CIoctlRaidNewVolumeGroup_SetGroup.h"
#include "ioctl/CIoctlRaidVolumeGroup.h"
#include "ioctl/CIoctlRaidVolume_SetAction.h"
#include "ioctl/RaidFieldIds.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace {

using namespace RaidConfigTest;

using RaidSetterTest = RaidConfigMachineTest;

// Each setter's value comes back through the record of its group.
TEST_F(RaidSetterTest, WrittenValuesComeBackInTheirRecords) {
    // Pairs a setter call with a separate read-back. Both are stored as functions, so nothing runs
    // until the loop reaches the case and each write comes directly before its own read.
    struct Case {
        const char* name;
        std::function<CConsolidatedError()> write;
        std::function<DWORD()> read;
        DWORD expected;
    };
    HANDLE device = entry_;
    // Every call sends a new group request, so the word comes from a reply made after the write
    // and not from an earlier record.
    auto cfgWord = [device](unsigned word) {
        CIoctlRaidCfgGroup config(device);
        ExpectSuccess(config.Invoke());
        return config.GetRaidConfigData()[word];
    };
    auto diskWord = [device](DWORD disk, unsigned word) {
        CIoctlRaidDiskGroup record(device, disk);
        ExpectSuccess(record.Invoke());
        return record.GetWord(word);
    };
    // The lambdas capture locals by reference, so the table must not outlive the test body. The
    // cases share one store, but each reads back a different value, so none depends on the one
    // before it.
    const Case cases[] = {
        {"SetDiskIndex", [&] { return CIoctlRaidCfg_SetDiskIndex(device, 1).Invoke(); },
         [&] { return cfgWord(CIoctlRaidCfgGroup::DiskIndex); }, 1},
        {"SetArrayIndex", [&] { return CIoctlRaidCfg_SetArrayIndex(device, 0xFFFFFFFF).Invoke(); },
         [&] { return cfgWord(CIoctlRaidCfgGroup::ArrayIndex); }, 0xFFFFFFFF},
        {"SetReadPatrol", [&] { return CIoctlRaidCfg_SetReadPatrol(device, 1).Invoke(); },
         [&] {
             // This setting is read through its own policy request instead of a word of the group
             // record; the SetROHI case does the same.
             CIoctlRaidCfg_GetPatrolPolicy policy(device);
             ExpectSuccess(policy.Invoke());
             return policy.GetValue();
         },
         1},
        {"SetROHI", [&] { return CIoctlRaidCfg_SetROHI(device, 1).Invoke(); },
         [&] {
             CIoctlRaidCfg_GetROHIPolicy policy(device);
             ExpectSuccess(policy.Invoke());
             return policy.GetValue();
         },
         1},
        {"ClearErrorNum",
         [&] {
             // Seeds a nonzero error directly in the store. Without it the word could already be 0
             // and the case would pass even if the setter did nothing.
             store_.ControllerWords()[CIoctlRaidCfgGroup::ErrorNum] = 29;
             return CIoctlRaidCfg_ClearErrorNum(device).Invoke();
         },
         [&] { return cfgWord(CIoctlRaidCfgGroup::ErrorNum); }, 0},
        {"Volume_SetAction", [&] { return CIoctlRaidVolume_SetAction(device, 0, 4).Invoke(); },
         [&] {
             CIoctlRaidVolumeGroup volume(device, 0);
             ExpectSuccess(volume.Invoke());
             return volume.GetStagedAction();
         },
         4},
        {"Disk_SetCheckbox", [&] { return CIoctlRaidDisk_SetCheckbox(device, 1, 1).Invoke(); },
         [&] { return diskWord(1, CIoctlRaidDiskGroup::MemberCheckbox); }, 1},
        {"Disk_SetJdCheckbox", [&] { return CIoctlRaidDisk_SetJdCheckbox(device, 0, 1).Invoke(); },
         [&] { return diskWord(0, CIoctlRaidDiskGroup::JdCheckbox); }, 1},
        {"Disk_MarkAsSystem", [&] { return CIoctlRaidDisk_MarkAsSystem(device, 1, 1).Invoke(); },
         [&] { return diskWord(1, CIoctlRaidDiskGroup::SystemDisk); }, 1},
        {"Disk_SetAction", [&] { return CIoctlRaidDisk_SetAction(device, 1, 6).Invoke(); },
         [&] { return diskWord(1, CIoctlRaidDiskGroup::StagedAction); }, 6},
        {"DeviceCfg_SetAction", [&] { return CIoctlRaidDeviceCfg_SetAction(device, 0, 3).Invoke(); },
         [&] { return store_.ActionParameter(0); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSuccess(c.write());
        EXPECT_EQ(c.read(), c.expected);
    }
    // Staged values wait for a trigger.
    EXPECT_TRUE(store_.Triggers().empty());
    ExpectNoViolations();
}

// One rename must be visible in three places: the store, the volume's group record and the device
// configuration. The 16 characters fill the name field completely, which leaves no room in it for
// a terminator.
TEST_F(RaidSetterTest, RenameReachesTheVolumeAndItsDeviceConfiguration) {
    CIoctlRaidDeviceCfg_SetSerialNumber rename(entry_, 0);
    rename.ValueToSet("ABCDEFGHIJKLMNOP", 16);
    ExpectSuccess(rename.Invoke());
    EXPECT_TRUE(rename.IsPerformed());
    EXPECT_EQ(store_.VolumeName(0), "ABCDEFGHIJKLMNOP");

    // One byte more than the longest name. Both getters return 17 for a 16-character name because
    // they count the terminator they add. The device getter takes no size, so the caller alone has
    // to provide enough room.
    char name[17];
    CIoctlRaidVolumeGroup volume(entry_, 0);
    ExpectSuccess(volume.Invoke());
    EXPECT_EQ(volume.GetSerialNumber(name, sizeof name), 17u);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
    CIoctlRaidDeviceCfg device(entry_, 0);
    ExpectSuccess(device.Invoke());
    EXPECT_EQ(device.GetDeviceSerialNumber(name), 17u);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
}

TEST_F(RaidSetterTest, NewVolumeRecordIsWrittenWhole) {
    CIoctlRaidNewVolumeGroup_SetGroup record(entry_);
    record.ValuesToSet("0123456789abcdef", 16, 8192, 128, 5, 3, 1, 0x1000, 3);
    ExpectSuccess(record.Invoke());
    // 16 name bytes without a terminator, then the seven words in order.
    auto sent = machine_.LogOf("raid.set.group4");
    // Stops the test here if nothing was logged, because the next check indexes the first entry.
    ASSERT_EQ(sent.size(), 1u);
    // The record starts at byte 80, after the 28-byte header and the 52 bytes of parameters. It is
    // 48 bytes long: a length word (4), the name (16) and seven words (28), so it ends at 128. The
    // length word counts itself.
    EXPECT_EQ(
        std::vector<std::uint8_t>(sent[0].input.begin() + 80, sent[0].input.begin() + 128),
        Concat(Concat(Words({48}), Padded("0123456789abcdef", 16)), Words({8192, 128, 5, 3, 1, 0x1000, 3})));

    // Reads the record back through the matching getter, so a word written to the wrong place
    // would show as a swapped value. Apart from the 3 used for both member disks and policy code,
    // the numbers differ from each other.
    CIoctlRaidNewVolumeGroup read(entry_);
    ExpectSuccess(read.Invoke());
    char name[17];
    EXPECT_EQ(read.GetSerialNumber(name, sizeof name), 17u);
    EXPECT_STREQ(name, "0123456789abcdef");
    EXPECT_EQ(read.GetSizeInMB(), 8192u);
    EXPECT_EQ(read.GetStripSizeInKB(), 128u);
    EXPECT_EQ(read.GetRaidLevel(), 5u);
    EXPECT_EQ(read.GetNumMemberDisks(), 3u);
    EXPECT_EQ(read.GetNumDomainsOrMirrors(), 1u);
    EXPECT_EQ(read.GetRecoveryOption(), 0x1000u);
    EXPECT_EQ(read.GetRwhPolicyCode(), 3u);
}

// The driver refuses a record it could not serve within its bounds.
TEST_F(RaidSetterTest, NewVolumeRecordOutOfBoundsIsRefusedByTheDriver) {
    CIoctlRaidNewVolumeGroup_SetGroup record(entry_);
    // These values match a record that is accepted in a later test, except for the name and the
    // strip size of 256 instead of 64.
    record.ValuesToSet("Big", 3, 1024, 256, 0, 2, 1, 0, 5);
    // The low half of the code is the reply's status word, here 0xB. In the same way an injected
    // status of 6 gives 0xA0050006 in the status word test.
    ExpectError(record.Invoke(), 4, 0xA005000B,
                "GET_SET_RAID_PARAMS.Status indicates an error CIoctlRaidGetSetConfig::_realVerify");
    // Word 6 is the strip size: word 0 holds the length, words 1 to 4 the name and word 5 the
    // size. It is still 0, so the refused record was not stored in part.
    EXPECT_EQ(store_.NewVolumeWords()[6], 0u);
}

// Makes the step that builds the input buffer callable from a test, which shows the exception it
// throws before Invoke turns it into a returned error. The second using-declaration inherits the
// constructors.
class ExposedNewVolume : public CIoctlRaidNewVolumeGroup_SetGroup {
public:
    using CIoctlRaidNewVolumeGroup_SetGroup::_realFormatInputBuffer;
    using CIoctlRaidNewVolumeGroup_SetGroup::CIoctlRaidNewVolumeGroup_SetGroup;
};

// Follows a missing name through three layers: the value holder throws, the input builder throws
// with its own code, and Invoke returns an error instead of throwing. The same object is then used
// successfully, so none of the failures may leave it locked or half built.
TEST_F(RaidSetterTest, RecordWithoutAValidNameIsNeverSent) {
    ExposedNewVolume record(entry_);
    try {
        record.ValuesToSet("", 0, 1024, 64, 0, 2, 1, 0, 5);
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA003013D);
    }
    // Owner 0 means that no thread holds the request. The exception must release the lock on its
    // way out, or later calls from other threads would be locked out.
    EXPECT_EQ(record.GetOwnerThread(), 0u);

    try {
        CConsolidatedError error;
        // The missing name arrives as an exception, not through the error argument.
        record._realFormatInputBuffer(error);
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA003013C,
                    "_serialNumber is null inCIoctlRaidNewVolumeGroup_SetGroup::_realFormatSetData");
    }
    // A buffer left over from the failed build could be taken for a finished input by the next
    // Invoke.
    EXPECT_EQ(record.GetInBuffer(), nullptr);

    // Here the failure is a return value, so callers of Invoke need no try block for a name that
    // was not set.
    ExpectError(record.Invoke(), 4, 0xA003012D, "CIoctl::Invoke");
    EXPECT_EQ(record.GetInBuffer(), nullptr);
    EXPECT_EQ(machine_.Log().size(), 0u);

    // Once a name is held the next invoke builds the input again and sends it.
    record.ValuesToSet("Vol_1", 5, 1024, 64, 0, 2, 1, 0, 5);
    ExpectSuccess(record.Invoke());
    EXPECT_EQ(store_.NewVolumeWords()[5], 1024u);
}

// A leading space is refused with a code of its own, 0xA003013F, while an empty name gives
// 0xA003013D. The refused text must not be kept either: the Invoke that follows still finds no
// name, and the volume keeps the one the fixture gave it.
TEST_F(RaidSetterTest, RenameWithoutANameIsNeverSent) {
    CIoctlRaidDeviceCfg_SetSerialNumber rename(entry_, 0);
    try {
        rename.ValueToSet(" Vol", 4);
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA003013F);
    }
    ExpectError(rename.Invoke(), 4, 0xA003012D, "CIoctl::Invoke");
    EXPECT_EQ(machine_.Log().size(), 0u);
    EXPECT_EQ(store_.VolumeName(0), "Volume_0000");
}

// The lock belongs to a thread, so a second thread has to hold it to create the conflict. Two
// promises fix the order: the holder locks, the test tries to set the value, then the holder
// unlocks.
TEST_F(RaidSetterTest, ValueToSetOfARequestLockedElsewhereThrows) {
    CIoctlRaidDeviceCfg_SetSerialNumber rename(entry_, 0);
    std::promise<void> locked;
    std::promise<void> done;
    std::thread holder([&] {
        EXPECT_TRUE(rename.Lock());
        locked.set_value();
        done.get_future().wait();
        rename.Unlock();
    });
    // Without this wait ValueToSet could run before the holder has the lock, and would then
    // succeed.
    locked.get_future().wait();
    try {
        rename.ValueToSet("Vol", 3);
        // Records the failure without leaving the test. An early return would destroy a joinable
        // thread, which ends the process, and the holder would still be waiting.
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA0030134, "CIoctlRaidDeviceCfg_SetSerialNumber::ValueToSet");
    }
    // Must come before the join, because the holder unlocks and finishes only after this signal.
    done.set_value();
    holder.join();
}

// Verified setters report the reply's status word from Invoke; the action
// parameter's write reports transport errors only.
TEST_F(RaidSetterTest, StatusWordOfASetterReply) {
    // The fault names carry field numbers: 141 is the volume's staged action and 853 the device
    // action. Both setters get the same status 6, so any difference in outcome comes from the
    // setter.
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.set.field141", 6));
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.set.field853", 6));
    CIoctlRaidVolume_SetAction action(entry_, 0, 1);
    ExpectError(action.Invoke(), 4, 0xA0050006,
                "GET_SET_RAID_PARAMS.Status indicates an error CIoctlRaidGetSetConfig::_realVerify");
    EXPECT_FALSE(action.IsPerformed());
    CIoctlRaidDeviceCfg_SetAction parameter(entry_, 0, 9);
    ExpectSuccess(parameter.Invoke());
    // Invoke succeeded although the reply carried an error status. For this request a caller has
    // to ask IsPerformed to learn whether the driver did the work.
    EXPECT_FALSE(parameter.IsPerformed());

    // Field 209 is the disk's staged action. Unlike a status word, this fault makes the request
    // itself fail.
    machine_.InjectFault(Sim::Faults::Busy("raid.set.field209"));
    ExpectError(CIoctlRaidDisk_SetAction(entry_, 0, 1).Invoke(), 4, 0xA00000AA,
                "Driver is Busy enumerating hardware");
}

// A one-field reply carries no record, so the group's bounds are not applied to it.
TEST_F(RaidSetterTest, OneFieldRepliesSkipTheRecordBounds) {
    // Makes the length word of the configuration group read 0. The trigger is sent afterwards, so
    // its success shows that the broken length does not matter to a one-field reply.
    store_.BreakWord(1, 0, 0, 0, 0);
    CIoctlRaidCfg_SetTrigger trigger(entry_, 0);
    ExpectSuccess(trigger.Invoke());
    CIoctlRaidCfgGroup config(entry_);
    ExpectSuccess(config.Invoke());
    // Invoke accepts the broken record; the length is compared in Verify. The expected 220 bytes
    // are 55 words.
    ExpectError(config.Verify(), 4, 0xA0040405,
                "Invalid GroupLength in CIoctlRaidCfgGroup, expected size: 220, actual: 0");
}

// Request memory that checks every buffer comes back cleared, and fails the
// allocations of one size.
struct CheckedMemory {
    // Size of each buffer that is currently handed out, keyed by its address. The release hook
    // gets no size, so it has to look it up here.
    static inline std::map<void*, std::size_t> live;
    // Counts releases of exactly 16 bytes, the size of a name holder, which tells them apart from
    // request buffers.
    static inline unsigned namesReleased = 0;
    static inline unsigned releasedUncleared = 0;
    static inline std::size_t failingSize = 0;

    static void* allocate(std::size_t size) {
        if (size == failingSize) {
            return nullptr;
        }
        void* buffer = std::malloc(size);
        live[buffer] = size;
        return buffer;
    }
    // The contents have to be inspected before the free. For an unknown address the assertion
    // returns at once, so such memory is neither read nor freed here.
    static void release(void* buffer) {
        auto found = live.find(buffer);
        ASSERT_NE(found, live.end());
        std::size_t size = found->second;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        if (std::any_of(bytes, bytes + size, [](std::uint8_t byte) { return byte != 0; })) {
            ++releasedUncleared;
        }
        namesReleased += size == 16 ? 1 : 0;
        live.erase(buffer);
        std::free(buffer);
    }
    // Starts counting from zero and picks the size that fails; with 0, no nonempty buffer does.
    // Call it while no request holds a buffer, since clearing the map makes the release hook
    // reject buffers handed out earlier.
    static void install(std::size_t failing = 0) {
        live.clear();
        namesReleased = releasedUncleared = 0;
        failingSize = failing;
        // The process-state reset after the test restores the standard pair.
        SetRequestBufferMemory({&allocate, &release});
    }
};

// Three name buffers come back: "First" when "Second" replaces it, then one from each request when
// the inner scope ends. The scope makes both destructors run before the totals are checked.
TEST_F(RaidSetterTest, NameBuffersAreClearedBeforeTheyAreGivenBack) {
    CheckedMemory::install();
    {
        CIoctlRaidDeviceCfg_SetSerialNumber rename(entry_, 0);
        rename.ValueToSet("First", 5);
        rename.ValueToSet("Second", 6);
        EXPECT_EQ(CheckedMemory::namesReleased, 1u);
        ExpectSuccess(rename.Invoke());
        CIoctlRaidNewVolumeGroup_SetGroup record(entry_);
        record.ValuesToSet("NewVol", 6, 1024, 64, 0, 2, 1, 0, 5);
        ExpectSuccess(record.Invoke());
    }
    EXPECT_EQ(CheckedMemory::namesReleased, 3u);
    EXPECT_EQ(CheckedMemory::releasedUncleared, 0u);
    EXPECT_TRUE(CheckedMemory::live.empty());
    EXPECT_EQ(store_.VolumeName(0), "Second");
}

TEST_F(RaidSetterTest, FailedAllocationsNameTheirMethod) {
    CheckedMemory::install(16);
    const std::pair<const char*, std::function<void()>> holders[] = {
        {"Malloc returned null in CIoctlRaidDeviceCfg_SetSerialNumber::ValueToSet",
         [&] { CIoctlRaidDeviceCfg_SetSerialNumber(entry_, 0).ValueToSet("Vol", 3); }},
        {"Malloc returned null in CIoctlRaidNewVolumeGroup_SetGroup::ValuesToSet",
         [&] { CIoctlRaidNewVolumeGroup_SetGroup(entry_).ValuesToSet("Vol", 3, 1024, 64, 0, 2, 1, 0, 5); }},
    };
    for (const auto& [debug, store] : holders) {
        SCOPED_TRACE(debug);
        try {
            store();
            ADD_FAILURE() << "no exception";
        } catch (const CConsolidatedError& error) {
            EXPECT_EQ(static_cast<DWORD>(error.GetErrorType()), 1u);
            EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), 0x20000001u);
            EXPECT_EQ(static_cast<DWORD>(error.GetWin32Error()), 14u);
            EXPECT_EQ(error.DebugInformationText(), debug);
        }
    }

    CheckedMemory::install(300);
    CIoctlRaidCfgGroup config(entry_);
    CConsolidatedError error = config.Invoke();
    EXPECT_EQ(static_cast<DWORD>(error.GetErrorType()), 1u);
    EXPECT_EQ(static_cast<DWORD>(error.GetWin32Error()), 14u);
    EXPECT_EQ(
        error.DebugInformationText().find(
            "malloc returned null in CIoctlRaidGetSetConfig::_realFormatInputBuffer\nInBufferSize = 300"),
        0u)
        << error.DebugInformationText();
    EXPECT_EQ(machine_.Log().size(), 0u);
}

// Pins the numbers that tests use as text in fault names such as "raid.set.field141". If a base or
// a word index moves, those names have to move with it.
TEST(RaidFieldIds, FieldsFollowTheirRecordWords) {
    EXPECT_EQ(FieldOf(FieldIdCfgBase, CIoctlRaidCfgGroup::Trigger), 74u);
    EXPECT_EQ(FieldOf(FieldIdVolumeBase, CIoctlRaidVolumeGroup::StagedAction), 141u);
    EXPECT_EQ(FieldOf(FieldIdDiskBase, CIoctlRaidDiskGroup::StagedAction), 209u);
    EXPECT_EQ(FieldIdDeviceSerialNumber, 834u);
    EXPECT_EQ(FieldIdDeviceAction, 853u);
}

} // namespace
