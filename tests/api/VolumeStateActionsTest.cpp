// Mark as normal, initialise, verify, cancel verify and the cache policy of a
// volume through the C API: each rule in its order with its status, message
// and debug line, the writes each action sends, and the volume as a new
// session shows it afterwards.
#include "VolumeActionTestMachine.h"

#include <functional>

namespace {

namespace G = Sim::RaidGroups;
namespace VS = Sim::RaidVolumeState;

// One row of a table for runCases. The rows are filled by position, so a new field has to go in at
// the same place in each row of both tables.
struct StateCase {
    // Serves as the trace label, but the text also steers the checks: a name starting with "cache
    // policy" makes runCases compare the volume's cache policy as well.
    const char* name;
    std::uint32_t stateCode; // the mirror's state code before
    std::uint32_t initState; // its initialisation word before
    std::function<_KRA_Error(DWORD)> action;
    // Compared with the full error code, so a refusal is given here as StatusCode(n), not as the
    // bare status number.
    std::uint32_t errorCode; // 0: success
    const char* message;
    // The writes of field 853 and of the mirror's staged action (none when refused).
    std::vector<std::uint32_t> parameters;
    // 0 stands for a refused action: runCases then expects neither a volume action nor a trigger.
    std::uint32_t stagedAction;
    std::uint32_t stateAfter; // zulState of a new session afterwards
};

class VolumeStateActionsTest : public MirrorAndStripeTest {
protected:
    void runCases(const std::vector<StateCase>& cases);
};

// The refusal for a volume whose state does not allow the action. It comes with an empty message,
// unlike the refused cache policies, which carry a text.
constexpr std::uint32_t INVALID_STATE = StatusCode(18);

// Runs each case on the mirror and checks the outcome, the writes and the volumes afterwards.
void VolumeStateActionsTest::runCases(const std::vector<StateCase>& cases) {
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both words are set for each case, so a row does not depend on the state that the row
        // before it left behind.
        mirrorWord(G::Volume::STATE) = c.stateCode;
        mirrorWord(G::Volume::INIT_STATE) = c.initState;
        // Recording starts after the state is in place and right before the action, so the writes
        // and the discovery count below belong to the action alone.
        startRecording();
        KraResult result = Take(c.action(mirrorHandle_));
        EXPECT_EQ(result.errorCode, c.errorCode) << std::hex << result.errorCode << " " << result.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.debug, "");
        std::vector<Write> expected;
        // Parameters come before the staged action in the expected list. The vectors are compared
        // in order, so an action staged ahead of its parameter fails the case.
        for (std::uint32_t parameter : c.parameters) {
            expected.push_back({PARAMETER_WRITE, mirror_, parameter});
        }
        if (c.stagedAction != 0) {
            // The action on the mirror and 0 on the other volume, then the volume trigger.
            expected.push_back({VOLUME_ACTION, 0, c.stagedAction});
            expected.push_back({VOLUME_ACTION, 1, 0});
            expected.push_back({TRIGGER, 0, 1});
        }
        // Compares order, number and content of the writes. In a refused case the expected list is
        // empty, so a single stray write fails it.
        EXPECT_EQ(writes(), expected);
        // One discovery per action, whether it is carried out or refused. This has to be read
        // before the volumeNamed calls, which look at the volumes through new sessions.
        EXPECT_EQ(discoveries(), 1u);
        // The mirror is looked at once, before the stripe, because each look moves a long change
        // on. One look after the action still shows a verification as running.
        _KRA_VolumeInfo after = volumeNamed(MIRROR);
        EXPECT_EQ(volumeNamed(STRIPE).zulState, KraVolumeStateNormal);
        EXPECT_EQ(after.zulState, c.stateAfter);
        // Only the row that writes 0x101 should show write-back. The row that writes 0 and the
        // refused rows, with no parameter, should both show off, which holds for the refused ones
        // because the cache mode is set back to 0 after each case.
        if (std::string(c.name).starts_with("cache policy")) {
            EXPECT_EQ(after.cachePolicy, c.parameters == std::vector<std::uint32_t>{0x101}
                                             ? KraVolumeCachePolicyWriteBack
                                             : KraVolumeCachePolicyOff);
        }
        // Long changes are not left running into the next case.
        mirrorWord(G::Volume::STATE) = VS::NORMAL;
        // The looks above have advanced the progress of a started change. Without the reset, the
        // next verification would begin part of the way through and could end before its state is
        // checked.
        store().DeviceConfigWords(mirror_)[G::DeviceConfig::MIGR_PERCENT] = 0;
        store().DeviceConfigWords(mirror_)[G::DeviceConfig::CACHE_MODE] = 0;
    }
    // Runs once after the whole table, so a violation reported here is not tied to a case name.
    expectNoViolations();
}

// Mark as normal takes a failed volume but not a degraded one. Initialise needs both a normal
// state and an initialisation word of 1: normal with 0 is refused, and so is failed with 1. Cancel
// accepts either kind of verification and stages the same action, 6, for both.
TEST_F(VolumeStateActionsTest, EachStateRuleDecidesWithItsStatusAndTheChangeShowsAfterwards) {
    // Verify shows how its argument is reduced: 1 writes parameter 1 and the volume shows verify
    // and fix, while 2 writes 0 and the volume shows a plain verification. Only the exact value 1
    // asks for repair.
    const std::vector<StateCase> cases = {
        {"mark a failed volume normal",
         VS::FAILED,
         0,
         KraVolumeMarkAsNormal,
         0,
         "",
         {},
         2,
         KraVolumeStateNormal},
        {"mark a degraded volume normal",
         VS::DEGRADED,
         0,
         KraVolumeMarkAsNormal,
         INVALID_STATE,
         "",
         {},
         0,
         KraVolumeStateDegraded},
        {"initialise", VS::NORMAL, 1, KraVolumeInitialize, 0, "", {}, 3, KraVolumeStateInitializing},
        {"initialise an initialised volume",
         VS::NORMAL,
         0,
         KraVolumeInitialize,
         INVALID_STATE,
         "",
         {},
         0,
         KraVolumeStateNormal},
        {"initialise a failed volume",
         VS::FAILED,
         1,
         KraVolumeInitialize,
         INVALID_STATE,
         "",
         {},
         0,
         KraVolumeStateFailed},
        {"verify and repair",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeVerify(v, 1); },
         0,
         "",
         {1},
         4,
         KraVolumeStateVerifyingAndFix},
        {"verify with repair 2 does not repair",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeVerify(v, 2); },
         0,
         "",
         {0},
         4,
         KraVolumeStateVerifying},
        {"verify a failed volume",
         VS::FAILED,
         0,
         [](DWORD v) { return KraVolumeVerify(v, 0); },
         INVALID_STATE,
         "",
         {},
         0,
         KraVolumeStateFailed},
        {"cancel a repairing verification",
         VS::VERIFYING_AND_FIXING,
         0,
         KraVolumeCancelVerify,
         0,
         "",
         {},
         6,
         KraVolumeStateNormal},
        {"cancel a verification",
         VS::VERIFYING,
         0,
         KraVolumeCancelVerify,
         0,
         "",
         {},
         6,
         KraVolumeStateNormal},
        {"cancel without a verification",
         VS::NORMAL,
         0,
         KraVolumeCancelVerify,
         INVALID_STATE,
         "",
         {},
         0,
         KraVolumeStateNormal},
    };
    runCases(cases);
}

// The refusals differ by cause: write-through gives status 14, a value outside the known policies
// gives 44, and a failed volume gives 18 even for a policy that is otherwise accepted.
TEST_F(VolumeStateActionsTest, EachCachePolicyIsWrittenOrRefusedWithItsStatus) {
    // Write-back and off both stage action 9, so the parameter, 0x101 or 0, is the only thing in
    // the writes that tells them apart.
    const std::vector<StateCase> cases = {
        {"cache policy write-back",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyWriteBack); },
         0,
         "",
         {0x101},
         9,
         KraVolumeStateNormal},
        {"cache policy off",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyOff); },
         0,
         "",
         {0},
         9,
         KraVolumeStateNormal},
        {"cache policy write-through",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyWriteThrough); },
         StatusCode(14),
         "Write Through Cache Not Supported",
         {},
         0,
         KraVolumeStateNormal},
        {"cache policy unknown",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyUnknown); },
         StatusCode(44),
         "Invalid Policy passed in",
         {},
         0,
         KraVolumeStateNormal},
        {"cache policy 4",
         VS::NORMAL,
         0,
         [](DWORD v) { return KraVolumeSetCachePolicy(v, static_cast<_ZUL_VolumeCachePolicy>(4)); },
         StatusCode(44),
         "Invalid Policy passed in",
         {},
         0,
         KraVolumeStateNormal},
        {"cache policy of a failed volume",
         VS::FAILED,
         0,
         [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyOff); },
         INVALID_STATE,
         "",
         {},
         0,
         KraVolumeStateFailed},
    };
    runCases(cases);
}

TEST_F(VolumeStateActionsTest, ALongChangeMovesOnWithEachDiscoveryAndEndsNormal) {
    // An assertion that ends the test, because the list of states below means nothing if the
    // verification never started.
    ASSERT_EQ(Take(KraVolumeVerify(mirrorHandle_, 1)).errorCode, 0u);
    std::vector<std::uint32_t> states;
    // Five looks for a change of four quarters: looks one to four still report the verification,
    // the fourth brings it to the end, and the fifth is the first to see the normal state.
    for (int look = 0; look < 5; ++look) {
        states.push_back(volumeNamed(MIRROR).zulState);
    }
    // A quarter with each read of the volume's record; the fourth read ends it.
    EXPECT_EQ(states,
              (std::vector<std::uint32_t>{KraVolumeStateVerifyingAndFix, KraVolumeStateVerifyingAndFix,
                                          KraVolumeStateVerifyingAndFix, KraVolumeStateVerifyingAndFix,
                                          KraVolumeStateNormal}));
}

TEST_F(VolumeStateActionsTest, AnUnknownHandleIsRefusedByEveryAction) {
    // Only verify adds a debug line for an unknown handle, so the expected debug text is listed
    // per action while status, code and message are shared.
    const std::pair<const char*, std::function<_KRA_Error(DWORD)>> actions[] = {
        {"", KraVolumeMarkAsNormal},
        {"", KraVolumeInitialize},
        {"", KraVolumeCancelVerify},
        {"Error getting controller info for the handle passed in!",
         [](DWORD v) { return KraVolumeVerify(v, 1); }},
        {"", [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyOff); }},
    };
    for (const auto& [debug, action] : actions) {
        startRecording();
        KraResult result = Take(action(0x7FFF0000));
        EXPECT_EQ(result.status, 2u);
        EXPECT_EQ(result.errorCode, 0xA0000006u);
        EXPECT_EQ(result.message, "Failed to get volume for the given volume handle");
        EXPECT_EQ(result.debug, debug);
        // The handle is turned down before anything is sent to the driver.
        EXPECT_EQ(writes(), std::vector<Write>{});
    }
}

// Each action gets past its own state rule and then fails in the driver, which shows that the
// error names the step that was under way.
TEST_F(VolumeStateActionsTest, AFailedChangeCarriesTheWorkersDebugLine) {
    struct FailCase {
        const char* name;
        std::function<_KRA_Error(DWORD)> action;
        std::uint32_t stateCode;
        std::uint32_t initState;
        const char* debug;
    };
    // The states are the ones each action accepts, such as failed for mark as normal and verifying
    // for cancel. With another state the action would be refused early and the scripted driver
    // error would not be reached.
    const FailCase cases[] = {
        {"mark as normal", KraVolumeMarkAsNormal, VS::FAILED, 0, "Could not mark volume as Normal!"},
        {"initialise", KraVolumeInitialize, VS::NORMAL, 1, "Could not Initialize Volume!"},
        {"verify", [](DWORD v) { return KraVolumeVerify(v, 0); }, VS::NORMAL, 0, "Could not verify volume!"},
        {"cancel verify", KraVolumeCancelVerify, VS::VERIFYING, 0, "Could not cancel verify on the volume!"},
        {"cache policy", [](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyWriteBack); },
         VS::NORMAL, 0, "Could not set volume cache policy!"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        mirrorWord(G::Volume::STATE) = c.stateCode;
        mirrorWord(G::Volume::INIT_STATE) = c.initState;
        // Scripted anew for each case, directly before the action that is to meet it.
        store().ScriptErrorNum(Sim::RaidCfgStatus::NOT_IMPLEMENTED);
        KraResult result = Take(c.action(mirrorHandle_));
        EXPECT_EQ(result.errorCode, 0xA0060013u);
        EXPECT_EQ(result.message, "TriggerTransaction operation failed for Trigger: VolumeActions");
        // Searched for as a part of the text, since the debug information may hold further lines.
        // Code and message are the same for all five actions, so this line alone tells which one
        // failed.
        EXPECT_NE(result.debug.find(c.debug), std::string::npos) << result.debug;
        // The driver changed nothing.
        EXPECT_EQ(store().VolumeWords(mirror_)[G::Volume::STATE], c.stateCode);
    }
}

// Covers verify and the cache policy, the two actions that write a parameter before they stage the
// volume action. If that write fails, the action must stop, or the driver would act on an old
// parameter.
TEST_F(VolumeStateActionsTest, AFailedParameterWriteSendsNoTransaction) {
    const std::pair<std::function<_KRA_Error(DWORD)>, const char*> cases[] = {
        {[](DWORD v) { return KraVolumeVerify(v, 1); }, "Unable to set volume action for verify & repair"},
        {[](DWORD v) { return KraVolumeSetCachePolicy(v, VolumeCachePolicyOff); },
         "Unable to set volume action for cachepolicy"},
    };
    for (const auto& [action, debug] : cases) {
        machine_.InjectFault(Sim::Faults::Win32Error(PARAMETER_WRITE, 31));
        startRecording();
        KraResult result = Take(action(mirrorHandle_));
        // The fault has to go before the verify further down, which writes a parameter itself and
        // would otherwise fail for the same reason.
        machine_.ClearFaults();
        EXPECT_NE(result.errorType, 0u);
        EXPECT_NE(result.debug.find(debug), std::string::npos) << result.debug;
        // Both checks come before the next verify, because that one succeeds and sends exactly
        // these writes.
        EXPECT_EQ(writesOf(VOLUME_ACTION), std::vector<Write>{});
        EXPECT_EQ(writesOf(TRIGGER), std::vector<Write>{});
        // The device event was given back: the next action proceeds.
        EXPECT_KRA_OK(KraVolumeVerify(mirrorHandle_, 0));
        // The verify just above has put the mirror into a verifying state; the next case should
        // start from a normal volume again.
        store().VolumeWords(mirror_)[G::Volume::STATE] = VS::NORMAL;
    }
}

// A volume on the mixed server's spanning controller.
class SpanningVolumeTest : public ApiTest {
protected:
    // The server is built on the machine inherited from the base class, which exists before this
    // class's members do. The array is added first because the volume needs the value that
    // AddArray returns.
    SpanningVolumeTest() : server_(Sim::Presets::BuildMixedServer(machine_)) {
        Sim::RaidArraySpec array;
        array.members = {0, 1};
        Sim::RaidVolumeSpec volume;
        volume.name = "Spanned";
        volume.raidLevel = 1;
        volume.array = server_.spanning.raidConfig->AddArray(array);
        server_.spanning.raidConfig->AddVolume(volume);
        // Without the NVMe controller the session holds the spanning one.
        machine_.Node(server_.nvme.node).present = false;
    }
    Sim::Presets::MixedServer server_;
};

TEST_F(SpanningVolumeTest, CachePolicyIsRefusedBeforeAnyRequest) {
    DWORD session = openSession();
    DWORD spanned = 0;
    // The handle is found by name, not by position. The loop runs on after a match and keeps the
    // value, and 0 means that no volume had the name.
    for (DWORD handle : handlesOf(&KraGetVolumeHandles, session)) {
        // Zeroed first, so that if the call fails the name is empty and cannot match by accident.
        _KRA_VolumeInfo info{};
        EXPECT_KRA_OK(KraGetVolumeInfo(session, handle, &info));
        spanned = std::string(info.volumeName) == "Spanned" ? handle : spanned;
    }
    ASSERT_NE(spanned, 0u);
    EXPECT_KRA_OK(KraSessionClose(session));
    // Taken after the session is closed, so the requests for finding the volume are not counted as
    // the action's.
    std::size_t before = machine_.Log().size();
    KraResult result = Take(KraVolumeSetCachePolicy(spanned, VolumeCachePolicyWriteBack));
    EXPECT_EQ(result.errorCode, StatusCode(14));
    EXPECT_EQ(result.message, "Volume cache policy is unavailable for HOX Controllers");
    std::vector<Sim::LoggedRequest> log = machine_.Log();
    // Only requests whose kind begins with "raid.set." are ruled out; others may appear in the
    // log. rfind with position 0 tests the start of the text alone and gives 0 when the prefix is
    // there.
    for (std::size_t i = before; i < log.size(); ++i) {
        EXPECT_NE(log[i].kind.rfind("raid.set.", 0), 0u) << log[i].kind;
    }
}

} // namespace
