// The reply checks of the miniport requests, each provoked by a fault of the
// simulated driver: codes, messages and the state they leave the request in.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpIdentify.h"
#include "ioctl/CIoctlMpPci.h"
#include "ioctl/CIoctlMpPortDeviceMap.h"
#include "ioctl/CIoctlMpUnlock.h"
#include "ioctl/CIoctlNvmeLinkCapabilities.h"
#include "ioctl/CIoctlRaidGetVersion.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using namespace IoctlTest;
using Error = CConsolidatedError;
namespace Kinds = Sim::MiniportKinds;

struct ReplyCase {
    const char* name;
    std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
    const char* kind;
    DWORD size;
    DWORD minimumReply;
    bool checksFrame; // HeaderLength and ReturnCode
};

const std::vector<ReplyCase>& replyCases() {
    static const std::vector<ReplyCase> cases = {
        {"CIoctlMpGetAhciInfo", [](HANDLE d) { return std::make_unique<CIoctlMpGetAhciInfo>(d); },
         Kinds::AHCI_INFO, 72, 28, true},
        {"CIoctlMpSpeed", [](HANDLE d) { return std::make_unique<CIoctlMpSpeed>(d, 0); }, Kinds::SPEED, 58,
         28, true},
        {"CIoctlMpGetPortCapabilities",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetPortCapabilities>(d, 0); },
         Kinds::PORT_CAPABILITIES, 56, 28, true},
        {"CIoctlMpIdentify", [](HANDLE d) { return std::make_unique<CIoctlMpIdentify>(d, 0); },
         Kinds::IDENTIFY, 540, 512, true},
        {"CIoctlMpDiskUnlock",
         [](HANDLE d) {
             auto unlock = std::make_unique<CIoctlMpDiskUnlock>(d, 0, 0);
             unlock->ValueToSet("x", 1);
             return unlock;
         },
         Kinds::UNLOCK, 68, 68, true},
        {"CIoctlMpReadPci", [](HANDLE d) { return std::make_unique<CIoctlMpReadPci>(d, 0); }, Kinds::PCI, 36,
         36, true},
        {"CIoctlMpGetPortDeviceMap",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetPortDeviceMap>(d, 0); }, Kinds::PORT_MAP, 32, 32,
         true},
        {"CIoctlRaidGetVersion", [](HANDLE d) { return std::make_unique<CIoctlRaidGetVersion>(d, 2); },
         Kinds::RAID_VERSION, 74, 46, false},
        {"GetNVMeLinkCapabilities", [](HANDLE d) { return std::make_unique<GetNVMeLinkCapabilities>(d, 0); },
         Kinds::NVME_LINK, 32, 32, true},
    };
    return cases;
}

std::string printed(const char* format, int first, int second) {
    char text[256];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

class MiniportReplyCheckTest : public SataMachineTest {
protected:
    // Sends the request of the case with the fault in place; returns the verification.
    CConsolidatedError verifyWith(const ReplyCase& reply, Sim::Fault fault,
                                  std::unique_ptr<CIoctl>* kept = nullptr) {
        machine_.ClearFaults();
        machine_.InjectFault(std::move(fault));
        auto request = reply.make(entry_);
        CConsolidatedError sent = request->Invoke();
        EXPECT_TRUE(Error::IsSuccessful(sent)) << std::hex << sent.GetErrorCode();
        CConsolidatedError verified = request->Verify();
        if (Error::IsError(verified)) {
            EXPECT_FALSE(request->IsPerformed());
        }
        if (kept != nullptr) {
            *kept = std::move(request);
        }
        return verified;
    }
};

TEST_F(MiniportReplyCheckTest, HeaderLengthOfTheReplyIsChecked) {
    for (const ReplyCase& reply : replyCases()) {
        SCOPED_TRACE(reply.name);
        CConsolidatedError verified = verifyWith(reply, Sim::Faults::HeaderLength(reply.kind, 27));
        if (reply.checksFrame) {
            ExpectError(verified, 4, 0xA0040401,
                        "Invalid SRB_IO_CONTROL.HeaderLength, expected: 28, actual: 27");
        } else {
            ExpectSuccess(verified);
        }
    }
}

TEST_F(MiniportReplyCheckTest, ReturnCodeOfTheReplyIsChecked) {
    for (const ReplyCase& reply : replyCases()) {
        SCOPED_TRACE(reply.name);
        CConsolidatedError verified = verifyWith(reply, Sim::Faults::ReturnCode(reply.kind, 0));
        if (reply.checksFrame) {
            ExpectError(verified, 4, 0xA0040404, "ReturnCode: 0");
        } else {
            ExpectSuccess(verified);
        }
    }
}

TEST_F(MiniportReplyCheckTest, ReplyOfExactlyTheMinimumPassesAndOneByteLessFails) {
    for (const ReplyCase& reply : replyCases()) {
        SCOPED_TRACE(reply.name);
        ExpectSuccess(verifyWith(reply, Sim::Faults::BytesReturned(reply.kind, reply.minimumReply)));
        ExpectError(
            verifyWith(reply, Sim::Faults::BytesReturned(reply.kind, reply.minimumReply - 1)), 4, 0xA0040403,
            printed("Short driver response in CIoctl::_realVerify, BytesReturned: %d, BytesExpected: %d",
                    static_cast<int>(reply.minimumReply - 1), static_cast<int>(reply.minimumReply)));
    }
}

TEST_F(MiniportReplyCheckTest, ReplyLongerThanTheBufferFails) {
    for (const ReplyCase& reply : replyCases()) {
        SCOPED_TRACE(reply.name);
        ExpectError(
            verifyWith(reply, Sim::Faults::Overrun(reply.kind, 1)), 4, 0xA0040402,
            printed("Driver Buffer Overrun in CIoctl::_realVerify, BytesReturned: %d, OutBufferSize: %d",
                    static_cast<int>(reply.size + 1), static_cast<int>(reply.size)));
    }
}

TEST_F(MiniportReplyCheckTest, GettersThrowTheFailedVerificationByValue) {
    machine_.InjectFault(Sim::Faults::ReturnCode("*", 7));
    CIoctlMpIdentify identify(entry_, 0);
    CIoctlMpGetAhciInfo ahci(entry_);
    ExpectSuccess(identify.Invoke());
    ExpectSuccess(ahci.Invoke());
    try {
        identify.GetSerialNumber();
        FAIL() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA0040404, "ReturnCode: 7");
    }
    EXPECT_THROW(ahci.GetAhciInfo(), CConsolidatedError);
    EXPECT_FALSE(identify.IsPerformed());
}

TEST_F(MiniportReplyCheckTest, AutoVerifyReportsTheReplyCheckFromInvoke) {
    machine_.InjectFault(Sim::Faults::HeaderLength(Kinds::PORT_MAP, 0));
    CIoctlMpGetPortDeviceMap map(entry_, 1);
    map.SetAutoVerify(true);
    ExpectError(map.Invoke(), 4, 0xA0040401, "Invalid SRB_IO_CONTROL.HeaderLength, expected: 28, actual: 0");
    EXPECT_FALSE(map.IsPerformed());
    // The send itself succeeded, so the request can be sent again.
    machine_.ClearFaults();
    ExpectSuccess(map.Invoke());
    EXPECT_TRUE(map.IsPerformed());
}

TEST_F(MiniportReplyCheckTest, SpeedsAboveFourFailInTheirOrder) {
    struct SpeedCase {
        USHORT current, driverMax, controllerMax;
        const char* message; // empty: passes
        int value;
    } cases[] = {
        {4, 4, 4, "", 0},
        {5, 5, 5, "Invalid ControllerMaxSpeed in CIoctlMpSpeed, expected size: %d, actual: %d", 5},
        {6, 7, 4, "Invalid DriverMaxSpeed in CIoctlMpSpeed, expected size: %d, actual: %d", 7},
        {9, 4, 4, "Invalid Speed in CIoctlMpSpeed, expected size: %d, actual: %d", 9},
    };
    for (const SpeedCase& speed : cases) {
        SCOPED_TRACE(speed.message);
        Sim::SataPort& port = Model().ports[1];
        port.currentSpeed = speed.current;
        port.driverMaxSpeed = speed.driverMax;
        port.controllerMaxSpeed = speed.controllerMax;
        CIoctlMpSpeed request(entry_, 1);
        ExpectSuccess(request.Invoke());
        if (*speed.message == 0) {
            ExpectSuccess(request.Verify());
            EXPECT_EQ(request.GetSpeed()[2], 4);
        } else {
            ExpectError(request.Verify(), 4, 0xA0040405, printed(speed.message, 4, speed.value));
            EXPECT_FALSE(request.IsPerformed());
        }
    }
}

TEST_F(MiniportReplyCheckTest, VersionBufferLengthIsChecked) {
    machine_.InjectFault(Sim::Faults::Patch32(Kinds::RAID_VERSION, 32, 37));
    CIoctlRaidGetVersion version(entry_, 2);
    ExpectSuccess(version.Invoke());
    ExpectError(version.Verify(), 4, 0xA0040401, "Invalid VER_BUF.BufLen, expected: 38, actual: 37");
    EXPECT_THROW(version.GetRaidVer(), CConsolidatedError);
}

TEST_F(MiniportReplyCheckTest, ControllerWithoutOptionRomFailsTheVersionCheck) {
    Model().optionRomVersion.reset();
    CIoctlRaidGetVersion version(entry_, 1);
    ExpectSuccess(version.Invoke());
    ExpectError(version.Verify(), 4, 0xA0040401, "Invalid VER_BUF.BufLen, expected: 38, actual: 0");
}

TEST_F(MiniportReplyCheckTest, RequestsForMissingDevicesFailTheReturnCodeCheck) {
    CIoctlMpIdentify identify(entry_, 3u << 16); // port 3 has no disk
    CIoctlMpSpeed speed(entry_, 9);              // no port 9
    ExpectSuccess(identify.Invoke());
    ExpectSuccess(speed.Invoke());
    ExpectError(identify.Verify(), 4, 0xA0040404, "ReturnCode: 1");
    ExpectError(speed.Verify(), 4, 0xA0040404, "ReturnCode: 1");
    ExpectNoViolations();
}

TEST_F(MiniportReplyCheckTest, SerialNumberSwapsTheBytesOfEachWordAndIsCached) {
    machine_.InjectFault(Sim::Faults::Patch16(Kinds::IDENTIFY, 28 + 20, 0x4142)); // bytes 0x42, 0x41
    CIoctlMpIdentify identify(entry_, 0);
    ExpectSuccess(identify.Invoke());
    const char* serial = identify.GetSerialNumber();
    EXPECT_EQ(serial[0], 0x41);
    EXPECT_EQ(serial[1], 0x42);
    EXPECT_EQ(std::string(serial).size(), 20u);
    std::string first = serial;
    // The cache answers without the reply: after a reset there is none to read.
    ExpectSuccess(identify.Reset());
    EXPECT_EQ(identify.GetOutBuffer(), nullptr);
    EXPECT_EQ(std::string(identify.GetSerialNumber()), first);
}

std::vector<std::uint8_t> readIdentifyFile(int number) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/ata-identify/drive-%02d.bin", AXO_TESTDATA_DIR, number);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(MiniportReplyCheckTest, IdentifyDataOfRealDrives) {
    if (readIdentifyFile(1).empty()) {
        GTEST_SKIP() << "no identify test data";
    }
    // Serial numbers read off words 10 to 19 of the files.
    const struct {
        int file;
        const char* serial;
    } known[] = {{1, "        K434T81257SL"}, {2, "        K430T7C2F50K"}, {3, "        K432T81269H2"}};
    for (const auto& drive : known) {
        SCOPED_TRACE(drive.file);
        std::vector<std::uint8_t> bytes = readIdentifyFile(drive.file);
        ASSERT_EQ(bytes.size(), 512u);
        *Model().ports[0].disk = Sim::SataDisk::FromIdentify(Sim::AtaIdentify::FromBytes(bytes));
        CIoctlMpIdentify identify(entry_, 0);
        ExpectSuccess(identify.Invoke());
        EXPECT_EQ(std::vector<std::uint8_t>(identify.GetIdentifyData(), identify.GetIdentifyData() + 512),
                  bytes);
        EXPECT_STREQ(identify.GetSerialNumber(), drive.serial);
    }
    for (int number = 1; number <= 17; ++number) {
        SCOPED_TRACE(number);
        std::vector<std::uint8_t> bytes = readIdentifyFile(number);
        ASSERT_EQ(bytes.size(), 512u);
        *Model().ports[2].disk = Sim::SataDisk::FromIdentify(Sim::AtaIdentify::FromBytes(bytes));
        CIoctlMpIdentify identify(entry_, 2u << 16);
        ExpectSuccess(identify.Invoke());
        std::string serial = identify.GetSerialNumber();
        ASSERT_EQ(serial.size(), 20u);
        for (std::size_t word = 0; word < 10; ++word) {
            EXPECT_EQ(static_cast<std::uint8_t>(serial[2 * word]), bytes[20 + 2 * word + 1]);
            EXPECT_EQ(static_cast<std::uint8_t>(serial[2 * word + 1]), bytes[20 + 2 * word]);
        }
    }
}

} // namespace
