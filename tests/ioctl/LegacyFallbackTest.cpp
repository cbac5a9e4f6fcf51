// The process-wide switch to the legacy request forms when a driver of the old
// generation rejects the current ones.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlRaidGetVersion.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "support/TestEnvironment.h"

#include <cstring>

namespace {

using namespace IoctlTest;
namespace Kinds = Sim::MiniportKinds;

class LegacyFallbackTest : public SataMachineTest {
protected:
    LegacyFallbackTest() { Model().generation = Sim::DriverGeneration::Legacy; }
};

TEST_F(LegacyFallbackTest, CapabilitiesAreSentAgainInTheLegacyFormOnce) {
    ASSERT_FALSE(directRaidIoctlMode.load());
    CIoctlMpGetAhciInfo ahci(entry_);
    ExpectSuccess(ahci.Invoke());
    EXPECT_TRUE(directRaidIoctlMode.load());
    auto sent = machine_.LogOf(Kinds::AHCI_INFO);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(U32(sent[0].input, 24), 44u); // current form: data size + 24
    EXPECT_EQ(U32(sent[1].input, 24), 24u); // legacy form: the header alone
    EXPECT_EQ(U32(sent[1].input, 44), 20u); // the data size word stays
    EXPECT_EQ(sent[1].ioControlCode, 0x4D008u);
    // The whole legacy input: the frame, GET_SET_CAPABILITIES, 20 data bytes of 0.
    std::vector<std::uint8_t> legacy(72, 0);
    const std::uint32_t words[] = {28, 0, 0, 500, 0x80000A00, 0, 24, 52, 0, 100, 52, 20, 0};
    for (std::size_t word = 0; word < sizeof words / sizeof words[0]; ++word) {
        Platform::WriteLe32(legacy.data() + 4 * word, words[word]);
    }
    std::memcpy(legacy.data() + 4, "QuarnATA", 8);
    EXPECT_EQ(sent[1].input, legacy);
    EXPECT_EQ(Platform::ReadLe32(ahci.GetAhciInfo() + 12), 0x3Fu);

    // Later requests are built in the legacy form at once.
    machine_.ClearLog();
    CIoctlMpSpeed speed(entry_, 0);
    ExpectSuccess(speed.Invoke());
    sent = machine_.LogOf(Kinds::SPEED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0].input, 24), 24u);
    ExpectSuccess(speed.Verify());
    ExpectNoViolations();
}

TEST_F(LegacyFallbackTest, VersionIsSentDirectlyAfterTheFramedFormIsRefused) {
    CIoctlRaidGetVersion version(entry_, 2);
    ExpectSuccess(version.Invoke());
    EXPECT_TRUE(directRaidIoctlMode.load());
    EXPECT_TRUE(version.IsLegacyForm());
    auto sent = machine_.LogOf(Kinds::RAID_VERSION);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ioControlCode, 0x4D008u);
    EXPECT_EQ(sent[1].ioControlCode, 0xC3512018u);
    // VER_BUF at offset 0, no frame.
    std::vector<std::uint8_t> expected(74, 0);
    Platform::WriteLe32(expected.data() + 0, 2);
    Platform::WriteLe32(expected.data() + 4, 38);
    EXPECT_EQ(sent[1].input, expected);
    EXPECT_EQ(Platform::ReadLe16(version.GetRaidVer() + 6), 15);
    EXPECT_EQ(Platform::ReadLe16(version.GetRaidVer() + 8), 2);
    ExpectNoViolations();
}

TEST_F(LegacyFallbackTest, LegacyVersionReplyIsCheckedAtItsOwnOffset) {
    directRaidIoctlMode = true;
    struct {
        DWORD offset;
        bool passes;
    } patches[] = {{4, false}, {32, true}};
    for (const auto& patch : patches) {
        SCOPED_TRACE(patch.offset);
        machine_.ClearFaults();
        machine_.InjectFault(Sim::Faults::Patch32(Kinds::RAID_VERSION, patch.offset, 37));
        CIoctlRaidGetVersion version(entry_, 2);
        ExpectSuccess(version.Invoke());
        if (patch.passes) {
            ExpectSuccess(version.Verify());
        } else {
            ExpectError(version.Verify(), 4, 0xA0040401, "Invalid VER_BUF.BufLen, expected: 38, actual: 37");
        }
    }
    EXPECT_EQ(machine_.CountOf(Kinds::RAID_VERSION), 2u);
}

TEST_F(LegacyFallbackTest, OnlyTheRequestsOwnErrorSwitchesAndOnlyOnce) {
    Model().generation = Sim::DriverGeneration::Current;
    struct {
        const char* name;
        const char* kind;
        DWORD error;
        bool switches;
        // The Win32 error reported when the request does not switch.
        DWORD reported;
    } cases[] = {
        {"capabilities on 87", Kinds::AHCI_INFO, 87, false, 87},
        {"version on 31", Kinds::RAID_VERSION, 31, false, 31},
        {"capabilities on 0", Kinds::AHCI_INFO, 0, false, ERROR_INVALID_FUNCTION},
        {"version on 0", Kinds::RAID_VERSION, 0, false, ERROR_INVALID_FUNCTION},
        {"capabilities on 31", Kinds::AHCI_INFO, 31, true, 0},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        machine_.ClearFaults();
        // Call numbers count from the start; refuse the next call of the kind only.
        std::size_t before = machine_.CountOf(refusal.kind);
        machine_.InjectFault(
            Sim::Faults::Win32Error(refusal.kind, refusal.error, static_cast<unsigned>(before + 1)));
        std::unique_ptr<CIoctl> request;
        if (std::string(refusal.kind) == Kinds::AHCI_INFO) {
            request = std::make_unique<CIoctlMpGetAhciInfo>(entry_);
        } else {
            request = std::make_unique<CIoctlRaidGetVersion>(entry_, 2);
        }
        CConsolidatedError error = request->Invoke();
        EXPECT_EQ(directRaidIoctlMode.load(), refusal.switches);
        if (refusal.switches) {
            ExpectSuccess(error);
            EXPECT_EQ(machine_.CountOf(refusal.kind) - before, 2u);
        } else {
            ExpectError(error, 1, 0x20000001);
            EXPECT_EQ(error.GetWin32Error(), refusal.reported);
            EXPECT_EQ(machine_.CountOf(refusal.kind) - before, 1u);
        }
    }
    // Once switched, the same refusal is reported and not retried.
    machine_.ClearFaults();
    machine_.ClearLog();
    machine_.InjectFault(Sim::Faults::Win32Error(Kinds::AHCI_INFO, 31));
    CIoctlMpGetAhciInfo again(entry_);
    CConsolidatedError error = again.Invoke();
    ExpectError(error, 1, 0x20000001);
    EXPECT_EQ(error.GetWin32Error(), 31u);
    EXPECT_EQ(machine_.CountOf(Kinds::AHCI_INFO), 1u);
}

TEST_F(LegacyFallbackTest, SwitchIsUndoneOnlyByAProcessStateReset) {
    CIoctlRaidGetVersion version(entry_, 2);
    ExpectSuccess(version.Invoke());
    ASSERT_TRUE(directRaidIoctlMode.load());
    ioctlDispatchMode = 3;
    Platform::ResetProcessState();
    EXPECT_FALSE(directRaidIoctlMode.load());
    EXPECT_EQ(ioctlDispatchMode.load(), 1u);
    EXPECT_EQ(DeviceLocator::EntryCount(), 0);
    // The reset restored the default machine and clock; put the test's back for its clean-up.
    Platform::InstallMachine(&machine_);
    Platform::InstallClock(&TestSupport::Clock());
}

} // namespace
