#include "WmiTestMachine.h"

#include "model/DeviceLocatorPhysicalDrive.h"

#include "platform/DeviceIoEntryPoints.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Sim::PhysicalDriveKinds::SERIAL_INQUIRY;

class PhysicalDriveSearchTest : public WmiMachineTest {
protected:
    // Whatever the search prints is captured and dropped, which keeps it out of the test output.
    HANDLE find(const char* serial) {
        testing::internal::CaptureStdout();
        HANDLE found = DeviceLocator::FindPhysicalDriveBySerial(serial);
        testing::internal::GetCapturedStdout();
        return found;
    }

    // Expects the handle to be the one open handle of the drive, and closes it.
    void expectFound(HANDLE found, unsigned number) {
        // A failed assertion leaves only this helper, so the calling test still runs its remaining
        // lines.
        ASSERT_NE(found, INVALID_HANDLE_VALUE);
        std::string path = "\\\\.\\PhysicalDrive" + std::to_string(number);
        EXPECT_EQ(machine_.OpenHandles(path), 1u);
        EXPECT_TRUE(closeHandlePtr(found));
        expectAllClosed();
    }

    // 73 is the highest number the search tries, so this covers every drive it could have left
    // open.
    void expectAllClosed() {
        for (unsigned number = 0; number <= 73; ++number) {
            EXPECT_EQ(machine_.OpenHandles("\\\\.\\PhysicalDrive" + std::to_string(number)), 0u) << number;
        }
    }

    std::vector<std::string> openedPaths() const {
        std::vector<std::string> paths;
        for (const RecordedOpen& open : machine_.opens) {
            paths.push_back(open.path);
        }
        return paths;
    }
};

TEST_F(PhysicalDriveSearchTest, FindsTheDriveWithTheSerialAndClosesTheOthers) {
    addDrive(0, "VOL-A");
    addDrive(1, "VOL-B");
    addDrive(2, "VOL-C");
    HANDLE found = find("VOL-B");
    expectFound(found, 1);
    // Two inquiries, not three: the search stops at the match and drive 2 is never opened.
    EXPECT_EQ(machine_.CountOf(SERIAL_INQUIRY), 2u);
    EXPECT_EQ(openedPaths(), (std::vector<std::string>{"\\\\.\\PHYSICALDRIVE0", "\\\\.\\PHYSICALDRIVE1"}));
    for (const RecordedOpen& open : machine_.opens) {
        EXPECT_EQ(open.access, GENERIC_READ | GENERIC_WRITE);
        EXPECT_EQ(open.share, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_EQ(open.disposition, static_cast<DWORD>(OPEN_EXISTING));
        EXPECT_EQ(open.flags, 4u);
    }
}

TEST_F(PhysicalDriveSearchTest, SendsTheSerialNumberInquiry) {
    addDrive(0, "VOL-A");
    EXPECT_EQ(find("OTHER"), INVALID_HANDLE_VALUE);
    auto sent = machine_.LogOf(SERIAL_INQUIRY);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ioControlCode, 0x4D014u);
    EXPECT_EQ(sent[0].outputSize, 96u);
    ASSERT_EQ(sent[0].input.size(), 96u);
    std::vector<std::uint8_t> bytes = sent[0].input;
    // The data buffer's address is the caller's; it must be set.
    std::uint8_t noPointer[8] = {};
    EXPECT_NE(std::memcmp(bytes.data() + 24, noPointer, 8), 0);
    std::memset(bytes.data() + 24, 0, 8);
    std::vector<std::uint8_t> expected(96, 0);
    expected[0] = 56;  // Length
    expected[4] = 1;   // TargetId
    expected[6] = 6;   // CdbLength
    expected[8] = 1;   // DataIn
    expected[13] = 1;  // DataTransferLength 256
    expected[16] = 2;  // TimeOutValue
    expected[32] = 60; // SenseInfoOffset
    const std::uint8_t cdb[] = {0x12, 0x01, 0x80, 0x00, 0x80, 0x00};
    std::memcpy(expected.data() + 36, cdb, sizeof cdb);
    EXPECT_EQ(bytes, expected);
}

TEST_F(PhysicalDriveSearchTest, NullOrEmptySerialMatchesNothingAndTouchesNothing) {
    addDrive(0, "");
    EXPECT_EQ(find(nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(find(""), INVALID_HANDLE_VALUE);
    // The serial is rejected before the first WMI query and the first open, so both records stay
    // empty.
    EXPECT_TRUE(machine_.Wmi().Calls().empty());
    EXPECT_TRUE(machine_.opens.empty());
}

TEST_F(PhysicalDriveSearchTest, DriveReportingNoSerialIsNotAMatch) {
    addDrive(0, "");
    // The length is passed explicitly because a plain literal would end at its leading zero byte.
    // That byte also ends the serial for the search, so drive 1 must not be taken for VOL-A.
    addDrive(1, std::string("\0VOL-A", 6));
    addDrive(2, "VOL-A");
    expectFound(find("VOL-A"), 2);
}

TEST_F(PhysicalDriveSearchTest, SearchEndsAtTheFirstDriveWmiDoesNotList) {
    addDrive(0, "VOL-A");
    // The drive exists but WMI does not list it. That ends the search instead of skipping one
    // number, so drive 2 is not reached although it matches.
    addDrive(1, "VOL-B")->listedInWmi = false;
    addDrive(2, "VOL-C");
    EXPECT_EQ(find("VOL-C"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(openedPaths(), std::vector<std::string>{"\\\\.\\PHYSICALDRIVE0"});
    expectAllClosed();
}

TEST_F(PhysicalDriveSearchTest, UsbDriveEndsTheSearchLikeAMissingOne) {
    addDrive(0, "VOL-A", "USB");
    addDrive(1, "VOL-B");
    EXPECT_EQ(find("VOL-B"), INVALID_HANDLE_VALUE);
    // The interface type comes from WMI, so the search stops before opening even the USB drive.
    EXPECT_TRUE(machine_.opens.empty());
}

TEST_F(PhysicalDriveSearchTest, WithoutWmiNoDriveIsTried) {
    addDrive(0, "VOL-A");
    // Without a connection drive 0 counts as not listed, and the search ends there.
    machine_.Wmi().InjectFault(Sim::FailWmiStep(Sim::WmiStep::ConnectServer, WBEM_E_ACCESS_DENIED, 0));
    EXPECT_EQ(find("VOL-A"), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(machine_.opens.empty());
}

// Here WMI is not asked, so a missing number cannot end the search: all 74 numbers from 0 to 73
// are opened, and only the two existing drives get an inquiry.
TEST_F(PhysicalDriveSearchTest, InThePreinstallationEnvironmentEveryNumberIsTried) {
    enterPreinstallationEnvironment();
    addDrive(5, "VOL-A");
    addDrive(40, "VOL-B");
    EXPECT_EQ(find("VOL-Z"), INVALID_HANDLE_VALUE);
    std::vector<std::string> paths = openedPaths();
    ASSERT_EQ(paths.size(), 74u);
    EXPECT_EQ(paths.front(), "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(paths.back(), "\\\\.\\PHYSICALDRIVE73");
    EXPECT_EQ(machine_.CountOf(SERIAL_INQUIRY), 2u);
    EXPECT_TRUE(machine_.Wmi().Calls().empty());
    expectAllClosed();

    // Cleared so that the count below covers the second search alone: numbers 0 to 40 make 41
    // opens.
    machine_.opens.clear();
    expectFound(find("VOL-B"), 40);
    EXPECT_EQ(machine_.opens.size(), 41u);
}

TEST_F(PhysicalDriveSearchTest, ListedDriveThatCannotBeOpenedIsSkipped) {
    addDrive(0, "VOL-A");
    // Listed in WMI with no drive behind it, so its open fails too. Both failures are passed over,
    // unlike an unlisted number, and failed attempts are recorded as well, which gives three
    // opens.
    machine_.Wmi().AddDiskDrive({"\\\\.\\PHYSICALDRIVE1", "SCSI"});
    addDrive(2, "VOL-C");
    machine_.FailOpen("\\\\.\\PHYSICALDRIVE0", ERROR_ACCESS_DENIED);
    expectFound(find("VOL-C"), 2);
    EXPECT_EQ(openedPaths().size(), 3u);
}

TEST_F(PhysicalDriveSearchTest, DriveThatDoesNotAnswerIsSkipped) {
    addDrive(0, "VOL-A");
    // Both drives carry the same serial, so finding drive 1 proves that drive 0 was passed over.
    addDrive(1, "VOL-A");
    machine_.InjectFault(Sim::Faults::Win32Error(SERIAL_INQUIRY, ERROR_IO_DEVICE, 1));
    expectFound(find("VOL-A"), 1);
}

TEST_F(PhysicalDriveSearchTest, ReplyTooShortToHoldTheRequestIsNoAnswer) {
    addDrive(0, "VOL-A");
    addDrive(1, "VOL-A");
    // The call itself succeeds, but 12 bytes cannot hold the 56-byte structure that was sent, so
    // the reply is discarded.
    machine_.InjectFault(Sim::Faults::BytesReturned(SERIAL_INQUIRY, 12, 1));
    expectFound(find("VOL-A"), 1);
}

TEST_F(PhysicalDriveSearchTest, SerialIsReadUpToItsZeroByte) {
    // 19 counts the five characters, the zero byte and the 13 characters after it, so the drive
    // really reports the trailing text.
    addDrive(0, std::string("VOL-A\0trailing data", 19));
    expectFound(find("VOL-A"), 0);
}

TEST_F(PhysicalDriveSearchTest, SerialsOfMoreThan32CharactersAreSkipped) {
    const std::string longest(32, 'S');
    const std::string tooLong(33, 'S');
    // Placed before the 32-character serial on purpose: if the search cut 33 characters down to
    // 32, the last lookup would return drive 0 instead of 1.
    addDrive(0, tooLong);
    addDrive(1, longest);
    EXPECT_EQ(find(tooLong.c_str()), INVALID_HANDLE_VALUE);
    expectAllClosed();
    expectFound(find(longest.c_str()), 1);
}

TEST_F(PhysicalDriveSearchTest, SerialIsReadOnlyFromTheBytesTransferred) {
    // The drive leaves "-A" in the buffer but reports it as not transferred.
    addDrive(0, "VOL-A")->transferShortBy = 2;
    addDrive(1, "VOL-A");
    expectFound(find("VOL-A"), 1);
    machine_.opens.clear();
    // Five characters less the two not transferred leave VOL, which is the serial drive 0 now
    // answers to.
    expectFound(find("VOL"), 0);
}

TEST_F(PhysicalDriveSearchTest, SerialIsReadOnlyWithinThePagesLength) {
    auto drive = addDrive(0, "VOL-AXYZ");
    // A length of 5 limits the eight-character serial to VOL-A, although all its bytes arrive.
    drive->pageLength = 5;
    EXPECT_EQ(find("VOL-AXYZ"), INVALID_HANDLE_VALUE);
    expectFound(find("VOL-A"), 0);
}

TEST_F(PhysicalDriveSearchTest, PageClaimingMoreThanItCarriesGivesWhatCame) {
    auto drive = addDrive(0, "VOL-A");
    // The claimed 200 bytes exceed what was transferred, so the transferred count sets the limit
    // and the serial stays whole.
    drive->pageLength = 200;
    expectFound(find("VOL-A"), 0);
}

// The page length is the word of bytes 2 and 3, most significant byte first: a
// length whose low byte alone would cut the serial short cuts nothing.
TEST_F(PhysicalDriveSearchTest, PageLengthIsTheWholeWordOfItsHeader) {
    // 0x0105 is 261, more than the eight characters present, so nothing is cut; its low byte
    // alone, 5, would give VOL-A. The second row has a true length of 5 and does cut there.
    const struct {
        std::uint16_t pageLength;
        const char* matches;
        const char* doesNotMatch;
    } cases[] = {
        {0x0105, "VOL-AXYZ", "VOL-A"},
        {0x0005, "VOL-A", "VOL-AXYZ"},
        {0x0100, "VOL-AXYZ", ""},
    };
    auto drive = addDrive(0, "VOL-AXYZ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageLength);
        drive->pageLength = c.pageLength;
        // A row with no serial to refuse skips this half, since the search turns down an empty one
        // without looking at the drive.
        if (c.doesNotMatch[0] != '\0') {
            EXPECT_EQ(find(c.doesNotMatch), INVALID_HANDLE_VALUE);
            expectAllClosed();
        }
        expectFound(find(c.matches), 0);
    }
}

TEST_F(PhysicalDriveSearchTest, PageWithoutItsHeaderIsNoMatch) {
    auto drive = addDrive(0, "VOL-A");
    // Header and serial make 4 + 5 = 9 bytes, and 7 fewer leaves 2, so not even the page length
    // can be read.
    drive->transferShortBy = 7; // 2 of the 4 header bytes
    EXPECT_EQ(find("VOL-A"), INVALID_HANDLE_VALUE);
    expectAllClosed();
}

} // namespace
