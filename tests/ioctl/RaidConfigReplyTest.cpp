// Reply checks of GET_SET_RAID_PARAMS (Length, the status word and its texts),
// input formatting failures, the volume-name rule, the text accessors and the
// shorter disk record of older drivers.
#include "RaidConfigTestSupport.h"

#include "ioctl/CIoctlRaidArrayDiskGroup.h"
#include "ioctl/CIoctlRaidArrayGroup.h"
#include "ioctl/CIoctlRaidCfgGroup.h"
#include "ioctl/CIoctlRaidDeviceCfg.h"
#include "ioctl/CIoctlRaidDeviceInfo.h"
#include "ioctl/CIoctlRaidDeviceRefreshPartitionInfoGroup.h"
#include "ioctl/CIoctlRaidDiskGroup.h"
#include "ioctl/CIoctlRaidNewVolumeGroup.h"
#include "ioctl/CIoctlRaidVolumeGroup.h"

#include <functional>
#include <memory>

namespace {

using namespace RaidConfigTest;

using RaidConfigReplyTest = RaidConfigMachineTest;

TEST_F(RaidConfigReplyTest, StatusWordsBecomeTheirCodesWithTheirTexts) {
    // Codes 1 to 11 have their own texts. 12 is the first one past them and shows the fallback
    // text.
    const std::pair<std::uint32_t, const char*> statuses[] = {
        {1, "RAID LOZ Status: STS Error"},
        {2, "RAID LOZ Status: Bad Key - Continue"},
        {3, "RAID LOZ Status: Bad Key - Abort"},
        {4, "RAID LOZ Status: Scalar Error"},
        {5, "RAID LOZ Status: Invalid Group ID"},
        {6, "RAID LOZ Status: No Such Field"},
        {7, "RAID LOZ Status: Table Error"},
        {8, "RAID LOZ Status: Disk Table Full"},
        {9, "RAID LOZ Status: Pending"},
        {10, "RAID LOZ Status: Invalid Request"},
        {11, "RAID LOZ Status: Inavalid Parameter"},
        {12, "Error Missing Error String"},
    };
    // Faults stay in place through the loop, so each is tied to the number of the call it should
    // hit: status 3 to the third request. Every pass must send exactly one request to keep the two
    // in step.
    unsigned call = 0;
    for (const auto& [status, text] : statuses) {
        SCOPED_TRACE(status);
        machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group1", status, ++call));
        CIoctlRaidCfgGroup config(entry_);
        // The send itself works, and this read is not verified on Invoke, so the bad status shows
        // up only in Verify.
        ExpectSuccess(config.Invoke());
        CConsolidatedError error = config.Verify();
        // The status is added to a fixed base: status 11 becomes 0xA005000B.
        ExpectError(error, 4, 0xA0050000 + status,
                    "GET_SET_RAID_PARAMS.Status indicates an error CIoctlRaidGetSetConfig::_realVerify");
        // The text is looked up from the code and is separate from the message, which is the same
        // for all statuses.
        EXPECT_EQ(error.ErrorCodeStringText(), text);
        EXPECT_FALSE(config.IsPerformed());
        // The accessors verify again and throw the same error.
        try {
            // A number read from a refused reply would look like real data, so the accessor throws
            // instead of returning it.
            config.GetNumDisks();
            ADD_FAILURE() << "no exception";
        } catch (const CConsolidatedError& thrown) {
            ExpectError(thrown, 4, 0xA0050000 + status,
                        "GET_SET_RAID_PARAMS.Status indicates an error CIoctlRaidGetSetConfig::_realVerify");
        }
    }
    // Status 0 never becomes an error in Verify, so its text can only be reached by building the
    // error directly.
    CConsolidatedError none(0xA0050000);
    EXPECT_EQ(none.ErrorCodeStringText(), "RAID LOZ Status: No Error");
}

TEST_F(RaidConfigReplyTest, ParametersLengthOtherThan52Fails) {
    machine_.InjectFault(Sim::Faults::RaidParamsLength("raid.get.group2", 48));
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        directRaidIoctlMode.store(legacy);
        CIoctlRaidVolumeGroup volume(entry_, 0);
        ExpectSuccess(volume.Invoke());
        ExpectError(volume.Verify(), 4, 0xA0040401,
                    "Invalid GET_SET_RAID_PARAMS.Length, expected: 52, actual: 48");
        EXPECT_FALSE(volume.IsPerformed());
    }
}

TEST_F(RaidConfigReplyTest, FramedRepliesAreCheckedForTheirHeader) {
    // The two faults hit the first and the second request of this kind, so the order of the
    // requests below matters. The direct form has no header, which is why only the framed one is
    // tested.
    machine_.InjectFault(Sim::Faults::ReturnCode("raid.get.group5", 0xFFFFFFFF, 1));
    machine_.InjectFault(Sim::Faults::HeaderLength("raid.get.group5", 24, 2));
    CIoctlRaidArrayGroup first(entry_, 0);
    ExpectSuccess(first.Invoke());
    // The header's return code is shown as a signed number, so 0xFFFFFFFF reads as -1.
    ExpectError(first.Verify(), 4, 0xA0040404, "ReturnCode: -1");
    CIoctlRaidArrayGroup second(entry_, 0);
    ExpectSuccess(second.Invoke());
    ExpectError(second.Verify(), 4, 0xA0040401,
                "Invalid SRB_IO_CONTROL.HeaderLength, expected: 28, actual: 24");
}

// The fewest reply bytes are the parameters and the record (52 + DataTransferLength),
// in either form, also for the shorter disk record of older drivers.
TEST_F(RaidConfigReplyTest, ReplyOfParametersAndRecordIsLongEnough) {
    struct Case {
        const char* kind;
        std::function<std::unique_ptr<CIoctl>()> make;
        DWORD minimum;
        bool shortDiskRecord;
    };
    HANDLE device = entry_;
    const Case cases[] = {
        {"raid.get.group1", [=] { return std::make_unique<CIoctlRaidCfgGroup>(device); }, 272, false},
        {"raid.get.group2", [=] { return std::make_unique<CIoctlRaidVolumeGroup>(device, 0); }, 184, false},
        {"raid.get.group3", [=] { return std::make_unique<CIoctlRaidDiskGroup>(device, 0); }, 324, false},
        {"raid.get.group3", [=] { return std::make_unique<CIoctlRaidDiskGroup>(device, 0, 268); }, 320, true},
        {"raid.get.group4", [=] { return std::make_unique<CIoctlRaidNewVolumeGroup>(device); }, 100, false},
        {"raid.get.group5", [=] { return std::make_unique<CIoctlRaidArrayGroup>(device, 0); }, 100, false},
        {"raid.get.group6", [=] { return std::make_unique<CIoctlRaidArrayDiskGroup>(device, 0, 1); }, 72,
         false},
        {"raid.get.group10", [=] { return std::make_unique<CIoctlRaidDeviceInfo>(device, 0); }, 76, false},
        {"raid.get.group13", [=] { return std::make_unique<CIoctlRaidDeviceCfg>(device, 0); }, 260, false},
        {"raid.get.group17",
         [=] { return std::make_unique<CIoctlRaidDeviceRefreshPartitionInfoGroup>(device); }, 53, false},
    };
    for (bool legacy : {false, true}) {
        directRaidIoctlMode.store(legacy);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.kind << " " << c.minimum << (legacy ? " legacy" : " framed"));
            // A framed reply reaches the end of the frame and the record.
            DWORD minimum = legacy ? c.minimum : c.minimum + 28;
            store_.SetShortDiskRecord(c.shortDiskRecord);
            machine_.ClearFaults();
            machine_.InjectFault(Sim::Faults::BytesReturned(c.kind, minimum));
            auto enough = c.make();
            EXPECT_EQ(enough->GetMinimumReply(), minimum);
            ExpectSuccess(enough->Invoke());
            ExpectSuccess(enough->Verify());
            machine_.ClearFaults();
            machine_.InjectFault(Sim::Faults::BytesReturned(c.kind, minimum - 1));
            auto shorter = c.make();
            ExpectSuccess(shorter->Invoke());
            ExpectError(shorter->Verify(), 4, 0xA0040403,
                        "Short driver response in CIoctl::_realVerify, BytesReturned: " +
                            std::to_string(minimum - 1) + ", BytesExpected: " + std::to_string(minimum));
            EXPECT_FALSE(shorter->IsPerformed());
        }
    }
    ExpectNoViolations();
}

TEST_F(RaidConfigReplyTest, InputThatCannotBeBuiltIsNotSent) {
    struct Case {
        const char* name;
        DWORD group, direction, bufferSize, dataLength;
        DWORD code;
        const char* message;
        const char* debug;
    };
    // Each case breaks one rule and keeps the others. 211 is one byte below 28 + 52 + 132 = 212,
    // while 84 bytes are enough for the set without data, so that one fails for its length of 0
    // and not for its buffer.
    const Case cases[] = {
        {"no group", 0xFFFF, 0, 300, 220, 0xA003013A, "", ""},
        {"no direction", 1, 0xFFFF, 300, 220, 0xA003013B, "", ""},
        {"buffer too small", 2, 0, 211, 132, 0xA0030137,
         "InBufferSize is too small, must be >= sizeof(SRB_IO_CONTROL) + sizeof(GET_SET_RAID_PARAMS) + "
         "DataTransferLength CIoctlRaidGetSetConfig::_realFormatInputBuffer",
         "InBufferSize = 211\n, sizeof(SRB_IO_CONTROL)= 28\n, sizeof(GET_SET_RAID_PARAMS)= 52\n"
         ", DataTransferLength = 132\n, GroupId = 2 "},
        {"set without data", 3, 1, 84, 0, 0xA0030139,
         "DataTransferLength must be > 0 CIoctlRaidGetSetConfig::_realFormatInputBuffer", ", GroupId = 3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIoctlRaidGetSetConfig request(entry_, c.group, 0, 0, 0xFFFFFFFF, c.direction, c.bufferSize,
                                       c.dataLength, 0);
        CConsolidatedError error = request.Invoke();
        ExpectError(error, 4, c.code, c.message);
        // Compares only the start of the debug text, so more may follow it.
        EXPECT_EQ(error.DebugInformationText().find(c.debug), 0u) << error.DebugInformationText();
        // A failed build leaves no input behind that a later Invoke could send by mistake.
        EXPECT_EQ(request.GetInBuffer(), nullptr);
    }
    // Checked once after the loop: none of the cases reached the driver.
    EXPECT_EQ(machine_.Log().size(), 0u);
}

TEST_F(RaidConfigReplyTest, VolumeNameRule) {
    struct Case {
        const char* name;
        // Length without a terminator, and it decides over the text: "Vol" with 0 counts as empty,
        // and a zero byte within the length is refused as a character.
        DWORD length;
        DWORD code; // 0: accepted
    };
    // The codes separate an empty name (3D), more than 16 characters (3E), a bad first character
    // (3F) and a bad later one (40). A length of -1 turns into the largest DWORD and so counts as
    // too long. Space is refused only in front, and bytes from 0x7F up are refused in the later
    // positions tried here.
    const Case cases[] = {
        {"Vol_1", 5, 0},
        {"ABCDEFGHIJKLMNOP", 16, 0},
        {"A b-c.d", 7, 0},
        {"", 0, 0xA003013D},
        {"Vol", 0, 0xA003013D},
        {"", 1, 0xA003013D},
        {"ABCDEFGHIJKLMNOPQ", 17, 0xA003013E},
        {"Vol", static_cast<DWORD>(-1), 0xA003013E},
        {" Vol", 4, 0xA003013F},
        {"\tVol", 4, 0xA003013F},
        {"\rVol", 4, 0xA003013F},
        {"V\\ol", 4, 0xA0030140},
        {"Vo\x7Fl", 4, 0xA0030140},
        {"Vo\nl", 4, 0xA0030140},
        {"Vol\0e", 5, 0xA0030140},
        {"Vo\xE9l", 4, 0xA0030140},
        {"Vol\x80", 4, 0xA0030140},
        {"\\Vol", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.name << "\" " << c.length);
        CConsolidatedError error = CIoctlRaidGetSetConfig::ValidateSerialNumber(c.name, c.length);
        if (c.code == 0) {
            ExpectSuccess(error);
        } else {
            ExpectError(error, 4, c.code);
        }
    }
    // A null name is refused before the name rule applies and gets the general invalid-parameter
    // code.
    ExpectError(CIoctlRaidGetSetConfig::ValidateSerialNumber(nullptr, 4), 4, 0xA0000006,
                "Invalid parameter passed in to CIoctlRaidGetSetConfig::ValidateSerialNumber");
}

TEST_F(RaidConfigReplyTest, TextAccessorsCopyTerminatedTextsThatFit) {
    // Fields that fill their width carry no terminator.
    Sim::RecordWords& disk = store_.DiskWords(0);
    const char text16[] = "0123456789ABCDEF";
    // Copies 16 of the array's 17 bytes and leaves out the terminator, so the text fills its
    // field.
    std::memcpy(&disk[24], text16, 16);
    std::memcpy(&disk[42], "FIRMWARE", 8);
    CIoctlRaidDiskGroup full(entry_, 0);
    ExpectSuccess(full.Invoke());
    char buffer[64];
    // Without a buffer the accessor returns the size to provide. With one it returns the bytes
    // written, terminator included, or 0 if they don't fit: 20 bytes are one too few for this
    // serial number.
    EXPECT_EQ(full.GetSerialNumber(nullptr, 0), 21u);
    EXPECT_EQ(full.GetSerialNumber(buffer, 20), 0u);
    EXPECT_EQ(full.GetSerialNumber(buffer, 21), 21u);
    EXPECT_STREQ(buffer, "SIMRAID-DISK-0000001");
    EXPECT_EQ(full.GetText16(nullptr), 17u);
    // The fill shows that the refused copy leaves the buffer untouched. GetText16 returns 0 for a
    // text that takes all 16 bytes, while GetFirmwareRevision adds the terminator itself and
    // returns 8 + 1.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(full.GetText16(buffer), 0u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(full.GetFirmwareRevision(nullptr), 9u);
    EXPECT_EQ(full.GetFirmwareRevision(buffer), 9u);
    EXPECT_STREQ(buffer, "FIRMWARE");
    // The size asked for comes from the field's width, 40 + 1, and not from the stored text, which
    // needs only 14 + 1.
    EXPECT_EQ(full.GetModelNumber(nullptr), 41u);
    EXPECT_EQ(full.GetModelNumber(buffer), 15u);
    EXPECT_STREQ(buffer, "Quarn SIM 1000");

    std::memcpy(&disk[24], "short", 6);
    // A new request is needed, because the earlier one still holds the reply from before the
    // change.
    CIoctlRaidDiskGroup shorter(entry_, 0);
    ExpectSuccess(shorter.Invoke());
    EXPECT_EQ(shorter.GetText16(buffer), 6u);
    EXPECT_STREQ(buffer, "short");

    CIoctlRaidVolumeGroup volume(entry_, 0);
    ExpectSuccess(volume.Invoke());
    EXPECT_EQ(volume.GetSerialNumber(nullptr, 0), 17u);
    EXPECT_EQ(volume.GetSerialNumber(buffer, 11), 0u);
    EXPECT_EQ(volume.GetSerialNumber(buffer, 12), 12u);
    EXPECT_STREQ(buffer, "Volume_0000");

    CIoctlRaidArrayDiskGroup member(entry_, 0, 0);
    ExpectSuccess(member.Invoke());
    // This record has room for 16 characters, so the 20-character serial number of the disk
    // arrives cut to its first 16.
    EXPECT_EQ(member.GetSerialNumber(nullptr), 17u);
    EXPECT_EQ(member.GetSerialNumber(buffer), 17u);
    EXPECT_STREQ(buffer, "SIMRAID-DISK-000");

    // Exactly 20 bytes without a terminator, so the accessor has to add one to return 21.
    std::memcpy(&store_.DeviceConfigWords(0)[39], "JOURNAL-DRIVE-SERIAL", 20);
    CIoctlRaidDeviceCfg device(entry_, 0);
    ExpectSuccess(device.Invoke());
    EXPECT_EQ(device.GetDeviceSerialNumber(nullptr), 17u);
    EXPECT_EQ(device.GetDeviceSerialNumber(buffer), 12u);
    EXPECT_STREQ(buffer, "Volume_0000");
    EXPECT_EQ(device.GetJournalingDriveSerial(nullptr), 21u);
    EXPECT_EQ(device.GetJournalingDriveSerial(buffer), 21u);
    EXPECT_STREQ(buffer, "JOURNAL-DRIVE-SERIAL");
}

TEST_F(RaidConfigReplyTest, WordAccessorsReadTheStoredConfiguration) {
    CIoctlRaidDiskGroup disk(entry_, 1);
    ExpectSuccess(disk.Invoke());
    EXPECT_EQ(disk.GetArrayOrd(), 0u);
    EXPECT_TRUE(disk.HasArray());
    EXPECT_EQ(disk.GetTotalBlocks(), 1953525168u);
    EXPECT_EQ(disk.GetBlockSize(), 512u);
    EXPECT_TRUE(disk.IsSolidState());
    EXPECT_EQ(disk.GetAddressByte0(), 1);
    EXPECT_EQ(disk.GetDiskUsageCode(), 0u);
    EXPECT_TRUE(disk.IsWriteCacheEnabled());

    CIoctlRaidArrayGroup array(entry_, 0);
    ExpectSuccess(array.Invoke());
    EXPECT_EQ(array.GetNumDisks(), 2u);
    EXPECT_EQ(array.GetNumRaidDevs(), 1u);
    // Matches the disks: 1953525168 blocks of 512 bytes are 953869 whole MB each, 1907738 for the
    // two. Free space is that less the 4096 MB of the volume, 1903642.
    EXPECT_EQ(array.GetTotalMB(), 2u * 953869u);
    EXPECT_EQ(array.GetFreeMB(), 2u * 953869u - 4096u);
    EXPECT_TRUE(array.IsWriteCacheOn());
    EXPECT_TRUE(array.IsNormal());
    EXPECT_EQ(array.GetArrayOrdinal(), 0u);

    CIoctlRaidVolumeGroup volume(entry_, 0);
    ExpectSuccess(volume.Invoke());
    EXPECT_EQ(volume.GetRaidLevel(), 1u);
    EXPECT_EQ(volume.GetSizeInMB(), 4096u);
    EXPECT_EQ(volume.GetStripSizeInKB(), 64u);
    EXPECT_EQ(volume.GetNumMemberDisks(), 2u);
    EXPECT_EQ(volume.GetArrayOrd(), 0u);

    CIoctlRaidDeviceCfg device(entry_, 0);
    ExpectSuccess(device.Invoke());
    // The same size as in the volume record, but read through another group, so the two views have
    // to agree.
    EXPECT_EQ(device.GetSizeInMB(), 4096u);
    ExpectNoViolations();
}

// Older drivers keep a 268-byte disk record and refuse a request for 272 bytes.
TEST_F(RaidConfigReplyTest, ShorterDiskRecordOfOlderDrivers) {
    store_.SetShortDiskRecord(true);
    CIoctlRaidDiskGroup current(entry_, 0);
    ExpectSuccess(current.Invoke());
    // The driver accepts the send and refuses through the status word, so only Verify reports it:
    // status 11 on top of 0xA0050000.
    ExpectError(current.Verify(), 4, 0xA005000B,
                "GET_SET_RAID_PARAMS.Status indicates an error CIoctlRaidGetSetConfig::_realVerify");

    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        directRaidIoctlMode.store(legacy);
        // Asking for 268 bytes lowers the minimum with it, to 52 + 268 = 320 direct and 348
        // framed. With the minimum of the full record a complete short reply would count as cut
        // off.
        CIoctlRaidDiskGroup older(entry_, 0, CIoctlRaidDiskGroup::SHORT_DATA_LENGTH);
        EXPECT_EQ(older.GetMinimumReply(), (legacy ? 0u : 28u) + 320u);
        ExpectSuccess(older.Invoke());
        EXPECT_EQ(older.GetBytesReturned(), (legacy ? 52u : 80u) + 268u);
        ExpectSuccess(older.Verify());
        EXPECT_EQ(older.GetGroupLength(), 268u);
        EXPECT_FALSE(older.IsVekConnected());
        char serial[21];
        EXPECT_EQ(older.GetSerialNumber(serial, sizeof serial), 21u);
    }
    ExpectNoViolations();
}

} // namespace
