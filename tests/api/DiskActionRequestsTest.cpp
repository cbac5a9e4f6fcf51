// What each disk action asks of the driver, as the simulated driver received
// it: per step the action code staged on the target and 0 on every other RAID
// disk of the controller, the re-read of every disk record, the configuration
// read, the trigger and the wait; and what a discovery afterwards shows. The
// unlock request with its address and master flag, its statuses and the
// password that never reaches the log.
#include "DiskActionTestMachine.h"

#include "ioctl/CIoctlMpUnlock.h"
#include "platform/ByteOrder.h"
#include "sim/MiniportDriver.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

using Server = Sim::Presets::MixedServer;
using Setup = std::function<void(Server&)>;
namespace Kinds = Sim::RaidConfigKinds;
namespace Words = Sim::RaidGroups;

// Offsets in a framed configuration request: the parameters follow the
// 28-byte SRB_IO_CONTROL header; index1 is their third word, the data follows
// their 52 bytes.
constexpr DWORD INDEX1 = 28 + 8;
constexpr DWORD DATA = 28 + 52;
constexpr std::uint32_t DISK_ACTIONS_TRIGGER = 2;

const Setup NOTHING = [](Server&) {};

std::string describe(const Sim::LoggedRequest& request) {
    if (request.kind.rfind("raid.", 0) != 0 || request.input.size() < DATA + 4) {
        return request.kind;
    }
    std::ostringstream text;
    text << request.kind;
    if (request.kind != Kinds::CONFIG_READ) {
        text << ' ' << Platform::ReadLe32(request.input.data() + INDEX1);
    }
    if (request.kind.rfind("raid.set.field", 0) == 0) {
        text << " = " << Platform::ReadLe32(request.input.data() + DATA);
    }
    return text.str();
}

// One step of a disk transaction on a controller of `disks` RAID disks.
std::vector<std::string> stepOf(unsigned disks, unsigned target, std::uint32_t code) {
    std::vector<std::string> step;
    for (unsigned ordinal = 0; ordinal < disks; ++ordinal) {
        step.push_back(std::string(Kinds::DISK_ACTION) + " " + std::to_string(ordinal) + " = " +
                       std::to_string(ordinal == target ? code : 0));
    }
    for (unsigned ordinal = 0; ordinal < disks; ++ordinal) {
        step.push_back(std::string(Kinds::DISK_READ) + " " + std::to_string(ordinal));
    }
    step.push_back(Kinds::CONFIG_READ);
    step.push_back(std::string(Kinds::TRIGGER) + " 0 = " + std::to_string(DISK_ACTIONS_TRIGGER));
    step.push_back(Kinds::CONFIG_READ); // the wait: the change is complete
    return step;
}

// The requests to the device from the first staged disk action on.
std::vector<std::string> changeRequests(const Sim::SimMachine& machine, const std::string& path) {
    std::vector<std::string> sent;
    bool started = false;
    for (const Sim::LoggedRequest& request : machine.Log()) {
        started = started || request.kind == Kinds::DISK_ACTION;
        if (started && request.path == path) {
            sent.push_back(describe(request));
        }
    }
    return sent;
}

struct ActionCase {
    const char* name;
    _KRA_Error (*action)(DWORD);
    const char* disk;
    Setup setup;
    std::vector<std::uint32_t> codes;
    DiskRole after;
    bool nvme = false;
};

void setFlag(Server& server, unsigned ordinal, std::uint32_t flag) {
    store(server).DiskWords(ordinal)[Words::Disk::STATE_FLAGS] |= flag;
}

_KRA_Error markAsSpare(DWORD disk) {
    return KraDiskMarkAsSpare(disk, 0);
}
_KRA_Error markAsJournaling(DWORD disk) {
    return KraDiskMarkAsJournaling(disk, 0);
}

std::vector<ActionCase> actionCases() {
    namespace Usage = Sim::RaidDiskUsage;
    auto journalingDrive = [](Server& server) {
        store(server).DiskWords(FREE_ORDINAL)[Words::Disk::USAGE] = Usage::JOURNALING;
    };
    auto manuallyOffline = [](unsigned ordinal) {
        return [ordinal](Server& server) { store(server).SetManualOffline(ordinal, true); };
    };
    return {
        {"mark as spare", markAsSpare, FREE_DISK, NOTHING, {1, 5}, {KraDiskStateNormal, KraDiskUsageSpare}},
        {"mark as spare on NVMe",
         markAsSpare,
         FREE_NVME_DISK,
         NOTHING,
         {1, 5},
         {KraDiskStateNormal, KraDiskUsageSpare},
         true},
        {"mark as journaling drive",
         markAsJournaling,
         FREE_DISK,
         NOTHING,
         {1, 6},
         {KraDiskStateNormal, KraDiskUsageJournaling}},
        {"unmark spare",
         KraDiskUnmarkAsSpare,
         SPARE_DISK,
         NOTHING,
         {14, 2},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"unmark journaling drive",
         KraDiskUnmarkAsJournaling,
         FREE_DISK,
         journalingDrive,
         {14, 2},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"clear a spare",
         KraDiskClearMetadata,
         SPARE_DISK,
         NOTHING,
         {14, 2},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"clear a journaling drive no volume names",
         KraDiskClearMetadata,
         FREE_DISK,
         journalingDrive,
         {14, 2},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"clear a manually offline spare",
         KraDiskClearMetadata,
         SPARE_DISK,
         manuallyOffline(SPARE_ORDINAL),
         {13, 14, 2},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        // Bit 16 without bit 6: a disk the driver cannot use, whatever its usage.
        {"clear an unsupported pass-through disk",
         KraDiskClearMetadata,
         FREE_DISK,
         [](Server& server) { setFlag(server, FREE_ORDINAL, 0x10000); },
         {14, 2},
         {KraDiskStateUnsupported, KraDiskUsagePassThru}},
        {"mark a failed member normal",
         KraDiskMarkAsNormal,
         MEMBER_DISK,
         [](Server& server) { store(server).SetFailed(MEMBER_ORDINAL, true); },
         {4},
         {KraDiskStateNormal, KraDiskUsageArrayMember}},
        {"reset the SMART event",
         KraDiskResetSmartEvent,
         FREE_DISK,
         [](Server& server) { store(server).SetSmartEvent(FREE_ORDINAL, true); },
         {18},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
        {"mark as failed",
         KraDiskMarkAsFailed,
         FREE_DISK,
         NOTHING,
         {3},
         {KraDiskStateFailed, KraDiskUsagePassThru}},
        {"claim", KraDiskClaim, FREE_DISK, NOTHING, {1}, {KraDiskStateNormal, KraDiskUsageUnknown}},
        {"set the SMART event",
         KraDiskSetSmartEvent,
         FREE_DISK,
         NOTHING,
         {17},
         {KraDiskStateSmartEventTriggered, KraDiskUsagePassThru}},
        {"mark as unknown",
         KraDiskMarkAsUnknown,
         FREE_DISK,
         NOTHING,
         {1, 7},
         {KraDiskStateNormal, KraDiskUsageUnknown}},
        {"mark offline",
         KraDiskMarkAsOffline,
         FREE_DISK,
         NOTHING,
         {12},
         {KraDiskStateManualOffline, KraDiskUsagePassThru}},
        {"mark online",
         KraDiskMarkAsOnline,
         FREE_DISK,
         manuallyOffline(FREE_ORDINAL),
         {13},
         {KraDiskStateNormal, KraDiskUsagePassThru}},
    };
}

class DiskActionRequestsTest : public DiskActionTest {};

TEST_F(DiskActionRequestsTest, EachActionSendsItsStepsAndADiscoveryShowsTheChange) {
    for (const ActionCase& action : actionCases()) {
        SCOPED_TRACE(action.name);
        Server server = startServer();
        action.setup(server);
        const Sim::BuiltController& controller = action.nvme ? server.nvme : server.sata;
        DWORD disk = diskHandle(action.disk);
        unsigned target = 0;
        for (unsigned ordinal = 0; ordinal < controller.raidConfig->DiskCount(); ++ordinal) {
            if (controller.raidConfig->DiskSerialNumber(ordinal) == action.disk) {
                target = ordinal;
            }
        }
        caseMachine().ClearLog();
        KraResult result = Take(action.action(disk));
        ASSERT_TRUE(result.Succeeded())
            << std::hex << result.errorCode << " " << result.message << " / " << result.debug;
        std::vector<std::string> expected;
        for (std::uint32_t code : action.codes) {
            std::vector<std::string> step =
                stepOf(static_cast<unsigned>(controller.raidConfig->DiskCount()), target, code);
            expected.insert(expected.end(), step.begin(), step.end());
        }
        EXPECT_EQ(changeRequests(caseMachine(), controller.path), expected);
        std::vector<std::uint32_t> triggers(action.codes.size(), DISK_ACTIONS_TRIGGER);
        EXPECT_EQ(controller.raidConfig->Triggers(), triggers);
        EXPECT_EQ(roleOf(diskInfo(action.disk)), action.after);
        expectDeviceEventsFree();
        EXPECT_EQ(caseMachine().Violations(), std::vector<std::string>{});
    }
}

// The flag of mark as system goes to the disk's SystemDisk word: 1 when set, 0
// otherwise; a set flag needs a partition on the disk.
TEST_F(DiskActionRequestsTest, MarkAsSystemWritesTheSystemDiskWord) {
    Server server = startServer();
    // The disk record's partition word: byte 1 says the disk has a partition.
    store(server).DiskWords(FREE_ORDINAL)[56] = 0x100;
    DWORD disk = diskHandle(FREE_DISK);
    for (std::uint8_t flag : {1, 0, 2}) {
        SCOPED_TRACE(static_cast<int>(flag));
        caseMachine().ClearLog();
        EXPECT_KRA_OK(KraDiskMarkAsSystem(disk, flag));
        std::vector<std::string> sent;
        for (const Sim::LoggedRequest& request : caseMachine().LogOf("raid.set.field203")) {
            sent.push_back(describe(request));
        }
        DWORD word = flag != 0 ? 1 : 0;
        EXPECT_EQ(sent, std::vector<std::string>{"raid.set.field203 4 = " + std::to_string(word)});
        EXPECT_EQ(diskInfo(FREE_DISK).systemDisk, word);
    }
    expectDeviceEventsFree();
}

class DiskUnlockActionTest : public DiskActionTest {
protected:
    void SetUp() override {
        DiskActionTest::SetUp();
        server_ = startServer();
        disk_ = diskHandle(LOCKED_DISK);
    }

    KraResult unlock(const char* password, bool userLevel = true) {
        _ZUL_DiskUnlockInfo info{};
        std::snprintf(info.password, sizeof info.password, "%s", password);
        info.IsUserLevelPassword = userLevel ? 1 : 0;
        KraResult result = Take(KraDiskUnlock(disk_, &info));
        std::memset(info.password, 0, sizeof info.password);
        return result;
    }
    std::uint32_t lockedState() { return diskInfo(LOCKED_DISK).kraDiskState; }

    Server server_;
    DWORD disk_ = 0;
};

TEST_F(DiskUnlockActionTest, ANullRecordIsRefusedBeforeTheDiskIsLookedUp) {
    for (DWORD disk : {disk_, DWORD{9999}}) {
        KraResult result = Take(KraDiskUnlock(disk, nullptr));
        EXPECT_EQ(result.status, 8u);
        EXPECT_EQ(result.errorCode, 0xA0010008u);
        EXPECT_EQ(result.message, "");
    }
    EXPECT_EQ(caseMachine().CountOf(Sim::MiniportKinds::UNLOCK), 0u);
}

TEST_F(DiskUnlockActionTest, TheUserPasswordUnlocksWithOneRequest) {
    caseMachine().ClearLog();
    KraResult result = unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD);
    EXPECT_TRUE(result.Succeeded()) << result.message;
    std::vector<Sim::LoggedRequest> sent = caseMachine().LogOf(Sim::MiniportKinds::UNLOCK);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, server_.sata.path);
    // The return-code word carries the disk's address: bus 4 (its port), target 0, lun 0.
    EXPECT_EQ(Platform::ReadLe32(sent[0].input.data() + 20) & 0x00FFFFFF, 0x00040000u);
    EXPECT_EQ(Platform::ReadLe32(sent[0].input.data() + 60), 0u); // not the master password
    EXPECT_EQ(lockedState(), KraDiskStateNormal);
    // A disk that is not locked is refused.
    KraResult again = unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD);
    EXPECT_EQ(again.status, 18u);
    EXPECT_EQ(caseMachine().CountOf(Sim::MiniportKinds::UNLOCK), 1u);
    expectDeviceEventsFree();
}

TEST_F(DiskUnlockActionTest, TheMasterPasswordUnlocksWithTheMasterFlag) {
    caseMachine().ClearLog();
    EXPECT_TRUE(unlock(Sim::Presets::LOCKED_DISK_MASTER_PASSWORD, false).Succeeded());
    std::vector<Sim::LoggedRequest> sent = caseMachine().LogOf(Sim::MiniportKinds::UNLOCK);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Platform::ReadLe32(sent[0].input.data() + 60), 1u);
    EXPECT_EQ(lockedState(), KraDiskStateNormal);
}

TEST_F(DiskUnlockActionTest, AWrongPasswordThreeTimesKeepsTheDiskLockedUntilTheRightOne) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        KraResult result = unlock("not-the-password");
        EXPECT_EQ(result.status, 20u);
        EXPECT_EQ(result.errorCode, 0xA0010014u);
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(lockedState(), KraDiskStateLocked);
    }
    EXPECT_TRUE(unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD).Succeeded());
    EXPECT_EQ(lockedState(), KraDiskStateNormal);
    expectDeviceEventsFree();
}

TEST_F(DiskUnlockActionTest, TooManyAttemptsRefuseEvenTheRightPassword) {
    server_.sata.model->ports[4].disk->security.attemptLimit = 2;
    EXPECT_EQ(unlock("wrong-1").status, 20u);
    EXPECT_EQ(unlock("wrong-2").status, 19u);
    KraResult result = unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD);
    EXPECT_EQ(result.status, 19u);
    EXPECT_EQ(result.errorCode, 0xA0010013u);
    EXPECT_EQ(lockedState(), KraDiskStateLocked);
}

// The unlock status of the reply decides: 0 or 1 success, 2 too many
// attempts, anything else a wrong password.
TEST_F(DiskUnlockActionTest, EachUnlockStatus) {
    const struct {
        std::uint32_t unlockStatus;
        std::uint32_t status;
    } cases[] = {{0, 0}, {1, 0}, {2, 19}, {3, 20}, {9, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlockStatus);
        unsigned call = static_cast<unsigned>(caseMachine().CountOf(Sim::MiniportKinds::UNLOCK)) + 1;
        caseMachine().InjectFault(Sim::Faults::Patch32(Sim::MiniportKinds::UNLOCK, 64, c.unlockStatus, call));
        EXPECT_EQ(unlock("wrong").status, c.status);
    }
    expectDeviceEventsFree();
}

TEST_F(DiskUnlockActionTest, ThePasswordReachesNoLogLineAndNoText) {
    const std::string password = Sim::Presets::LOCKED_DISK_USER_PASSWORD;
    KraResult wrong = unlock("secret-attempt-1");
    KraResult right = unlock(password.c_str());
    EXPECT_TRUE(right.Succeeded());
    ASSERT_EQ(caseMachine().CountOf(Sim::MiniportKinds::UNLOCK), 2u);
    for (const Sim::LoggedRequest& request : caseMachine().Log()) {
        std::string bytes(request.input.begin(), request.input.end());
        EXPECT_EQ(bytes.find(password), std::string::npos) << request.kind;
        EXPECT_EQ(bytes.find("secret-attempt-1"), std::string::npos) << request.kind;
    }
    for (const KraResult& result : {wrong, right}) {
        EXPECT_EQ((result.message + result.debug).find("secret"), std::string::npos);
        EXPECT_EQ((result.message + result.debug).find(password), std::string::npos);
    }
}

// A password buffer that cannot be allocated: the request's out-of-memory
// error passes out of the action as an exception, and the device event is
// given back first. The buffers of the password's size are counted; the one
// numbered failAt fails.
std::atomic<unsigned> passwordSizedBuffers{0};
std::atomic<unsigned> failAt{0};

void* countingAllocate(std::size_t size) {
    if (size == MpUnlock::PASSWORD_SIZE && ++passwordSizedBuffers == failAt) {
        return nullptr;
    }
    return std::malloc(size);
}

TEST_F(DiskUnlockActionTest, AnUnallocatablePasswordBufferThrowsAfterTheEventIsGivenBack) {
    RequestBufferMemory previous = SetRequestBufferMemory({&countingAllocate, &std::free});
    _ZUL_DiskUnlockInfo info{};
    info.IsUserLevelPassword = 1;
    std::unique_ptr<Session> session = std::make_unique<Session>();
    ASSERT_TRUE(CConsolidatedError::IsSuccessful(session->Populate()));
    // A wrong password: the buffers of one unlock, the password's the last of them.
    unsigned before = passwordSizedBuffers;
    EXPECT_EQ(internalKraDiskUnlock(session.get(), disk_, &info).GetErrorCode(), 0xA0010014u);
    unsigned perUnlock = passwordSizedBuffers - before;
    ASSERT_GT(perUnlock, 0u);
    failAt = passwordSizedBuffers + perUnlock;
    bool thrown = false;
    try {
        internalKraDiskUnlock(session.get(), disk_, &info);
    } catch (const CConsolidatedError& error) {
        thrown = true;
        EXPECT_EQ(error.GetErrorType(), CConsolidatedError::ERROR_TYPE_WIN32);
        EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
        EXPECT_EQ(error.DebugInformationText(), "Malloc returned null in CIoctlMpDiskUnlock::ValueToSet");
    }
    failAt = 0;
    SetRequestBufferMemory(previous);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(caseMachine().CountOf(Sim::MiniportKinds::UNLOCK), 1u);
    expectDeviceEventsFree();
    // The next action on the controller proceeds.
    EXPECT_TRUE(unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD).Succeeded());
}

} // namespace
