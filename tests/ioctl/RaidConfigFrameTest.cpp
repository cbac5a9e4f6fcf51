// The bytes every RAID configuration request and setter sends, in the framed and
// the legacy direct form, and where the record accessors read the reply.
#include "RaidConfigTestSupport.h"

#include "ioctl/CIoctlRaidArrayDiskGroup.h"
#include "ioctl/CIoctlRaidArrayGroup.h"
#include "ioctl/CIoctlRaidCfgGroup.h"
#include "ioctl/CIoctlRaidCfgSetters.h"
#include "ioctl/CIoctlRaidDeviceCfg.h"
#include "ioctl/CIoctlRaidDeviceCfgSetters.h"
#include "ioctl/CIoctlRaidDeviceInfo.h"
#include "ioctl/CIoctlRaidDeviceRefreshPartitionInfoGroup.h"
#include "ioctl/CIoctlRaidDiskGroup.h"
#include "ioctl/CIoctlRaidDiskSetters.h"
#include "ioctl/CIoctlRaidNewVolumeGroup.h"
#include "ioctl/CIoctlRaidNewVolumeGroup_SetGroup.h"
#include "ioctl/CIoctlRaidVolumeGroup.h"
#include "ioctl/CIoctlRaidVolume_SetAction.h"

#include <functional>
#include <memory>

namespace {

using namespace RaidConfigTest;

// A case serves both forms. Its reply size is the one of the direct form, and the test adds the 28
// header bytes where the framed reply grows by them.
struct FrameCase {
    const char* name;
    std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
    const char* kind;
    // Values in order: buffer size, group, two indexes, field or WHOLE, direction (0 reads, 1
    // writes), data length and the data bytes. A read carries no data, but still names the length
    // it wants back.
    Sent sent;
    // 52 parameter bytes plus the record for a whole-record read, such as 52 + 132 = 184 for
    // CIoctlRaidVolumeGroup. Zero marks a request without a minimum, and it stays zero in the
    // framed form too.
    DWORD minimumReply;
    // True where Invoke also verifies the reply. Whole-record reads leave that to a later Verify;
    // among the other cases only CIoctlRaidDeviceCfg_SetAction does the same.
    bool verifiedOnInvoke;
};

// Copies the constructor arguments into the callable and builds the request only when the test
// passes a handle. The table therefore holds no handle and no request, and each run constructs its
// requests after it has chosen the form.
template <typename T, typename... A> std::function<std::unique_ptr<CIoctl>(HANDLE)> make(A... arguments) {
    return [=](HANDLE device) { return std::make_unique<T>(device, arguments...); };
}

// Built on the first call and shared by both runs, so a case must not depend on the current form.
// The smallest buffer is 28 header bytes + 52 parameter bytes + data: 212 for 132 bytes, 84 for a
// single word. Some requests use a larger one, such as 512 bytes where 352 would do.
const std::vector<FrameCase>& frameCases() {
    static const std::vector<FrameCase> cases = {
        // Whole-record reads.
        {"CIoctlRaidCfgGroup",
         make<CIoctlRaidCfgGroup>(),
         "raid.get.group1",
         {300, 1, 0, 0, WHOLE, 0, 220, {}},
         272,
         false},
        {"CIoctlRaidVolumeGroup",
         make<CIoctlRaidVolumeGroup>(0u),
         "raid.get.group2",
         {212, 2, 0, 0, WHOLE, 0, 132, {}},
         184,
         false},
        {"CIoctlRaidDiskGroup",
         make<CIoctlRaidDiskGroup>(1u),
         "raid.get.group3",
         {512, 3, 1, 0, WHOLE, 0, 272, {}},
         324,
         false},
        {"CIoctlRaidNewVolumeGroup",
         make<CIoctlRaidNewVolumeGroup>(),
         "raid.get.group4",
         {128, 4, 0, 0, WHOLE, 0, 48, {}},
         100,
         false},
        {"CIoctlRaidArrayGroup",
         make<CIoctlRaidArrayGroup>(0u),
         "raid.get.group5",
         {128, 5, 0, 0, WHOLE, 0, 48, {}},
         100,
         false},
        {"CIoctlRaidArrayDiskGroup",
         make<CIoctlRaidArrayDiskGroup>(0u, 1u),
         "raid.get.group6",
         {1024, 6, 0, 1, WHOLE, 0, 20, {}},
         72,
         false},
        {"CIoctlRaidDeviceInfo",
         make<CIoctlRaidDeviceInfo>(0u),
         "raid.get.group10",
         {512, 10, 0, 0, WHOLE, 0, 24, {}},
         76,
         false},
        {"CIoctlRaidDeviceCfg",
         make<CIoctlRaidDeviceCfg>(0u),
         "raid.get.group13",
         {512, 13, 0, 0, WHOLE, 0, 208, {}},
         260,
         false},
        {"CIoctlRaidDeviceRefreshPartitionInfoGroup",
         make<CIoctlRaidDeviceRefreshPartitionInfoGroup>(),
         "raid.get.group17",
         {512, 17, 0, 0, WHOLE, 0, 1, {}},
         53,
         false},
        // One-field writes and reads.
        {"CIoctlRaidCfg_ClearErrorNum",
         make<CIoctlRaidCfg_ClearErrorNum>(),
         "raid.set.field69",
         {84, 1, 0, 0, 69, 1, 4, Words({0})},
         0,
         true},
        {"CIoctlRaidCfg_SetDiskIndex",
         make<CIoctlRaidCfg_SetDiskIndex>(1u),
         "raid.set.field72",
         {84, 1, 0, 0, 72, 1, 4, Words({1})},
         0,
         true},
        {"CIoctlRaidCfg_SetTrigger",
         make<CIoctlRaidCfg_SetTrigger>(0u),
         "raid.set.field74",
         {84, 1, 0, 0, 74, 1, 4, Words({0})},
         0,
         true},
        {"CIoctlRaidCfg_SetArrayIndex",
         make<CIoctlRaidCfg_SetArrayIndex>(0xFFFFFFFFu),
         "raid.set.field76",
         {84, 1, 0, 0, 76, 1, 4, Words({0xFFFFFFFF})},
         0,
         true},
        {"CIoctlRaidCfg_SetReadPatrol",
         make<CIoctlRaidCfg_SetReadPatrol>(BYTE{1}),
         "raid.set.field85",
         {84, 1, 0, 0, 85, 1, 4, Words({1})},
         0,
         true},
        {"CIoctlRaidCfg_SetROHI",
         make<CIoctlRaidCfg_SetROHI>(BYTE{1}),
         "raid.set.field86",
         {84, 1, 0, 0, 86, 1, 4, Words({1})},
         0,
         true},
        {"CIoctlRaidCfg_GetPatrolPolicy",
         make<CIoctlRaidCfg_GetPatrolPolicy>(),
         "raid.get.field85",
         {84, 1, 0, 0, 85, 0, 4, {}},
         0,
         true},
        {"CIoctlRaidCfg_GetROHIPolicy",
         make<CIoctlRaidCfg_GetROHIPolicy>(),
         "raid.get.field86",
         {84, 1, 0, 0, 86, 0, 4, {}},
         0,
         true},
        {"CIoctlRaidVolume_SetAction",
         make<CIoctlRaidVolume_SetAction>(0u, 4u),
         "raid.set.field141",
         {84, 2, 0, 0, 141, 1, 4, Words({4})},
         0,
         true},
        {"CIoctlRaidDisk_SetCheckbox",
         make<CIoctlRaidDisk_SetCheckbox>(1u, BYTE{1}),
         "raid.set.field199",
         {84, 3, 1, 0, 199, 1, 4, Words({1})},
         0,
         true},
        {"CIoctlRaidDisk_SetJdCheckbox",
         make<CIoctlRaidDisk_SetJdCheckbox>(1u, BYTE{1}),
         "raid.set.field200",
         {84, 3, 1, 0, 200, 1, 4, Words({1})},
         0,
         true},
        {"CIoctlRaidDisk_MarkAsSystem",
         make<CIoctlRaidDisk_MarkAsSystem>(0u, 1u),
         "raid.set.field203",
         {84, 3, 0, 0, 203, 1, 4, Words({1})},
         0,
         true},
        {"CIoctlRaidDisk_SetAction",
         make<CIoctlRaidDisk_SetAction>(1u, 5u),
         "raid.set.field209",
         {84, 3, 1, 0, 209, 1, 4, Words({5})},
         0,
         true},
        {"CIoctlRaidNewVolumeGroup_SetGroup",
         [](HANDLE device) {
             // make() can only pass constructor arguments. This request gets its values through a
             // separate call that has to come before Invoke, hence the lambda.
             auto request = std::make_unique<CIoctlRaidNewVolumeGroup_SetGroup>(device);
             // The 48 bytes sent are the record's own length (4), the name padded to 16 and seven
             // words (28). The 6 is the name's length without its terminator.
             request->ValuesToSet("NewVol", 6, 2048, 64, 1, 2, 1, 0x1000, 5);
             return request;
         },
         "raid.set.group4",
         {128, 4, 0, 0, WHOLE, 1, 48,
          Concat(Concat(Words({48}), Padded("NewVol", 16)), Words({2048, 64, 1, 2, 1, 0x1000, 5}))},
         0,
         true},
        {"CIoctlRaidDeviceCfg_SetSerialNumber",
         [](HANDLE device) {
             auto request = std::make_unique<CIoctlRaidDeviceCfg_SetSerialNumber>(device, 0);
             // Seven characters padded to the 16-byte field, which gives the 96-byte buffer: 28 +
             // 52 + 16.
             request->ValueToSet("Renamed", 7);
             return request;
         },
         "raid.set.field834",
         {96, 13, 0, 0, 834, 1, 16, Padded("Renamed", 16)},
         0,
         true},
        {"CIoctlRaidDeviceCfg_SetAction",
         make<CIoctlRaidDeviceCfg_SetAction>(0u, 2u),
         "raid.set.field853",
         {84, 13, 0, 0, 853, 1, 4, Words({2})},
         0,
         false},
    };
    return cases;
}

// The parameter selects the form: true runs the whole table in the legacy direct form, false in
// the framed one.
class RaidConfigFrameTest : public RaidConfigMachineTest, public testing::WithParamInterface<bool> {};

TEST_P(RaidConfigFrameTest, EveryRequestSendsItsParametersAndData) {
    bool legacy = GetParam();
    // The form is a process-wide setting, so it has to be chosen before the first request is made.
    if (legacy) {
        SetLegacyForm();
    }
    for (const FrameCase& frame : frameCases()) {
        SCOPED_TRACE(frame.name);
        // Leaves only this request's traffic in the log, which the count after Verify relies on.
        machine_.ClearLog();
        auto request = frame.make(entry_);
        // A framed get reply reaches the end of the frame and the record.
        DWORD frameBytes = legacy || frame.minimumReply == 0 ? 0 : 28;
        // For CIoctlRaidCfgGroup this is 272 in the legacy form and 300 in the framed one.
        EXPECT_EQ(request->GetMinimumReply(), frame.minimumReply + frameBytes);
        // The buffer size is the same in both forms: the direct form does not shrink it by the
        // header it leaves out.
        EXPECT_EQ(request->GetInBufferSize(), frame.sent.bufferSize);
        EXPECT_EQ(request->GetOutBufferSize(), frame.sent.bufferSize);
        EXPECT_EQ(request->GetAutoVerify(), frame.verifiedOnInvoke);
        ExpectSuccess(request->Invoke());
        EXPECT_EQ(request->GetControlCode(), legacy ? 0xC3512010u : 0x4D008u);
        auto sent = machine_.LogOf(frame.kind);
        // ASSERT rather than EXPECT, because sent[0] below would be out of range on an empty log.
        // A failure ends the test, so the remaining cases are not run.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].ioControlCode, legacy ? 0xC3512010u : 0x4D008u);
        EXPECT_EQ(sent[0].outputSize, frame.sent.bufferSize);
        EXPECT_EQ(sent[0].input, ExpectedInput(frame.sent, legacy));
        // The driver answers the whole buffer: parameters and data.
        EXPECT_EQ(request->GetBytesReturned(), (legacy ? 52u : 80u) + frame.sent.dataLength);
        // A successful Invoke alone does not make a request performed; it takes the verification,
        // which has happened by now only in the auto-verified cases.
        EXPECT_EQ(request->IsPerformed(), frame.verifiedOnInvoke);
        ExpectSuccess(request->Verify());
        // Verify works on the reply already held. A second log entry would mean that it had sent
        // the request again, which for a setter would repeat the write.
        EXPECT_EQ(machine_.Log().size(), 1u);
    }
    ExpectNoViolations();
}

// The generator turns the bool into a readable suffix, so a failure is reported under /Framed or
// /Legacy.
INSTANTIATE_TEST_SUITE_P(Forms, RaidConfigFrameTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Legacy" : "Framed";
                         });

using RaidConfigFormTest = RaidConfigMachineTest;

TEST_F(RaidConfigFormTest, AccessorsReadTheDataAfterTheParametersOfTheirForm) {
    CIoctlRaidCfgGroup framed(entry_);
    ExpectSuccess(framed.Invoke());
    // The framed output starts with the 28-byte header and the 52 parameter bytes, so the record
    // begins at 80. The direct output has no header, and its record begins at 52.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(framed.GetRaidConfigData()), framed.GetOutBuffer() + 80);
    EXPECT_EQ(framed.GetNumDisks(), 2u);

    SetLegacyForm();
    CIoctlRaidCfgGroup direct(entry_);
    ExpectSuccess(direct.Invoke());
    EXPECT_EQ(reinterpret_cast<const BYTE*>(direct.GetRaidConfigData()), direct.GetOutBuffer() + 52);
    EXPECT_EQ(direct.GetNumDisks(), 2u);
    EXPECT_EQ(direct.GetNumRaidDevs(), 1u);
    EXPECT_EQ(direct.GetNumArrays(), 1u);

    CIoctlRaidCfg_GetROHIPolicy policy(entry_);
    // Has to be stored before Invoke, since the accessor reads the reply and not the store.
    store_.ControllerWords()[21] = 1;
    ExpectSuccess(policy.Invoke());
    // A one-field reply holds its single word where a record would start. GetValue has to find it
    // there too.
    EXPECT_EQ(Platform::ReadLe32(policy.GetOutBuffer() + 52), 1u);
    EXPECT_EQ(policy.GetValue(), 1u);
}

// A request keeps reading its reply in the form its input was built in when
// another request switches the process to the legacy form in between.
TEST_F(RaidConfigFormTest, ReplyIsReadInTheFormItsRequestWasBuiltIn) {
    // Not verified before the switch below, so its check as well as its reads have to use the
    // framed layout afterwards.
    CIoctlRaidVolumeGroup before(entry_, 0);
    ExpectSuccess(before.Invoke());
    store_.ControllerWords()[CIoctlRaidCfgGroup::ROHI] = 1;
    CIoctlRaidCfg_GetROHIPolicy policy(entry_);
    ExpectSuccess(policy.Invoke());
    SetLegacyForm();
    // With the direct layout this would read offset 52, which in a framed reply lies inside the
    // parameters (bytes 28 to 79), instead of the value at 80.
    EXPECT_EQ(policy.GetValue(), 1u);
    EXPECT_FALSE(policy.IsLegacyForm());
    CIoctlRaidVolumeGroup after(entry_, 0);
    ExpectSuccess(after.Invoke());

    char name[17] = {};
    EXPECT_FALSE(before.IsLegacyForm());
    // The result counts the terminator: 11 characters + 1.
    EXPECT_EQ(before.GetSerialNumber(name, sizeof name), 12u);
    EXPECT_STREQ(name, "Volume_0000");
    EXPECT_EQ(before.GetRaidLevel(), 1u);
    EXPECT_TRUE(after.IsLegacyForm());
    EXPECT_EQ(after.GetSerialNumber(name, sizeof name), 12u);
    EXPECT_STREQ(name, "Volume_0000");
    ExpectNoViolations();
}

// A driver that knows only the direct form refuses the framed one with Win32
// error 87: the request switches the process to the legacy form and is sent again.
TEST_F(RaidConfigFormTest, FramedFormRefusedWithError87FallsBackToTheDirectForm) {
    Model().generation = Sim::DriverGeneration::Legacy;
    CIoctlRaidDiskGroup disk(entry_, 0);
    ExpectSuccess(disk.Invoke());
    EXPECT_TRUE(directRaidIoctlMode.load());
    auto sent = machine_.LogOf("raid.get.group3");
    // One Invoke makes both sends, the refused framed one and the direct one, and the caller sees
    // only the success.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ioControlCode, 0x4D008u);
    EXPECT_EQ(sent[1].ioControlCode, 0xC3512010u);
    char serial[21] = {};
    // Shows that the reply of the second send is read with the direct layout: 20 characters and
    // the terminator.
    EXPECT_EQ(disk.GetSerialNumber(serial, sizeof serial), 21u);
    EXPECT_STREQ(serial, "SIMRAID-DISK-0000001");

    // Later requests are built in the legacy form at once.
    CIoctlRaidCfg_SetDiskIndex next(entry_, 1);
    ExpectSuccess(next.Invoke());
    // A single send means that the framed form is not tried again once the process has switched.
    EXPECT_EQ(machine_.CountOf("raid.set.field72"), 1u);
    EXPECT_EQ(machine_.LogOf("raid.set.field72")[0].ioControlCode, 0xC3512010u);
    ExpectNoViolations();
}

TEST_F(RaidConfigFormTest, OtherSendFailuresDoNotSwitchTheForm) {
    machine_.InjectFault(Sim::Faults::Win32Error("raid.get.group1", ERROR_GEN_FAILURE));
    CIoctlRaidCfgGroup config(entry_);
    ExpectError(config.Invoke(), 1, 0x20000001);
    // Only error 87 is taken as a sign of an older driver. Another failure goes to the caller
    // after one send, because switching on it would put all later requests in the wrong form for a
    // working driver.
    EXPECT_FALSE(directRaidIoctlMode.load());
    EXPECT_EQ(machine_.CountOf("raid.get.group1"), 1u);
}

// A request whose send failed is sent again in the form the process uses now.
TEST_F(RaidConfigFormTest, InputKeptFromAFailedSendFollowsASwitchOfTheForm) {
    // Only the first send fails, so the second Invoke can show what became of the input built for
    // it.
    machine_.InjectFault(Sim::Faults::Busy("raid.get.group13", 1));
    CIoctlRaidDeviceCfg device(entry_, 0);
    ExpectError(device.Invoke(), 4, 0xA00000AA, "Driver is Busy enumerating hardware");
    SetLegacyForm();
    // The input from the failed send is in the framed form. Sending it unchanged would no longer
    // match the process setting, so it has to be built anew.
    ExpectSuccess(device.Invoke());
    auto sent = machine_.LogOf("raid.get.group13");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].ioControlCode, 0xC3512010u);
    // The request's own form has to change with its input, or the accessor below would look for
    // the record at 80 instead of 52.
    EXPECT_TRUE(device.IsLegacyForm());
    EXPECT_EQ(device.GetSizeInMB(), 4096u);
    ExpectNoViolations();
}

} // namespace
