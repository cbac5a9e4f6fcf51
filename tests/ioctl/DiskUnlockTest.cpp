// Disk unlock: the driver's answers for user and master passwords, the attempt
// limit, and the password kept out of every log and text.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpIdentify.h"
#include "ioctl/CIoctlMpUnlock.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace IoctlTest;
namespace Kinds = Sim::MiniportKinds;
namespace Presets = Sim::Presets;

constexpr DWORD LOCKED_PORT = 4; // the preset's locked disk

// Sends unlock requests to the preset's locked disk and compares two views of the result: the
// status in the driver's reply and the lock flag in the simulated disk itself.
class DiskUnlockTest : public SataMachineTest {
protected:
    // A refused password is no failed request: Invoke must succeed, and the refusal shows in the
    // returned status. The port goes into the upper half of the address, so port 4 becomes
    // 0x40000. A master value of 1 offers the password as the master password, 0 as the user
    // password.
    DWORD unlockStatus(DWORD master, const char* password, DWORD port = LOCKED_PORT) {
        CIoctlMpDiskUnlock request(entry_, master, port << 16);
        request.ValueToSet(password, std::strlen(password));
        CConsolidatedError error = request.Invoke();
        EXPECT_TRUE(CConsolidatedError::IsSuccessful(error)) << std::hex << error.GetErrorCode();
        return request.GetUnlockStatus();
    }

    bool locked() { return Model().ports[LOCKED_PORT].disk->security.locked; }

    // Looks for the characters without their closing zero, so text in the middle of a buffer is
    // found too.
    static bool contains(const std::vector<std::uint8_t>& bytes, const char* text) {
        std::size_t size = std::strlen(text);
        return std::search(bytes.begin(), bytes.end(), text, text + size) != bytes.end();
    }
};

TEST_F(DiskUnlockTest, UserPasswordUnlocks) {
    ASSERT_TRUE(locked());
    EXPECT_EQ(unlockStatus(0, Presets::LOCKED_DISK_USER_PASSWORD), static_cast<DWORD>(Sim::UNLOCK_DONE));
    EXPECT_FALSE(locked());
    // The identify data no longer reports the disk locked.
    CIoctlMpIdentify identify(entry_, LOCKED_PORT << 16);
    ExpectSuccess(identify.Invoke());
    EXPECT_EQ(Platform::ReadLe16(identify.GetIdentifyData() + 2 * 128) & 0x0004, 0);
    // An unlocked disk reports so.
    EXPECT_EQ(unlockStatus(0, Presets::LOCKED_DISK_USER_PASSWORD),
              static_cast<DWORD>(Sim::UNLOCK_NOT_LOCKED));
    ExpectNoViolations();
}

TEST_F(DiskUnlockTest, MasterPasswordUnlocksOnlyWithTheMasterFlag) {
    EXPECT_EQ(unlockStatus(0, Presets::LOCKED_DISK_MASTER_PASSWORD),
              static_cast<DWORD>(Sim::UNLOCK_WRONG_PASSWORD));
    EXPECT_TRUE(locked());
    EXPECT_EQ(unlockStatus(1, Presets::LOCKED_DISK_MASTER_PASSWORD), static_cast<DWORD>(Sim::UNLOCK_DONE));
    EXPECT_FALSE(locked());
}

TEST_F(DiskUnlockTest, WrongPasswordsRunOutTheAttempts) {
    for (unsigned attempt = 1; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(unlockStatus(0, "guess"), static_cast<DWORD>(Sim::UNLOCK_WRONG_PASSWORD));
    }
    EXPECT_EQ(unlockStatus(0, "guess"), static_cast<DWORD>(Sim::UNLOCK_ATTEMPTS_EXCEEDED));
    // Even the right password is refused now.
    EXPECT_EQ(unlockStatus(0, Presets::LOCKED_DISK_USER_PASSWORD),
              static_cast<DWORD>(Sim::UNLOCK_ATTEMPTS_EXCEEDED));
    EXPECT_TRUE(locked());
}

TEST_F(DiskUnlockTest, WithoutPasswordNothingIsSent) {
    CIoctlMpDiskUnlock request(entry_, 0, LOCKED_PORT << 16);
    CConsolidatedError error = request.Invoke();
    ExpectError(error, 4, 0xA0000006);
    EXPECT_EQ(error.DebugInformationText(), "Password for this action is not set\nreal_FormatInputBuffer() "
                                            "returned an error in CIoctl::_realInvoke");
    EXPECT_EQ(machine_.CountOf(Kinds::UNLOCK), 0u);
}

TEST_F(DiskUnlockTest, LongerPasswordIsCutToThirtyTwoBytes) {
    std::string password(40, 'p');
    CIoctlMpDiskUnlock request(entry_, 0, 0);
    request.ValueToSet(password.data(), password.size());
    std::vector<std::uint8_t> sent;
    // Catch the bytes before the log redacts them.
    static std::vector<std::uint8_t>* capture;
    // The replacement captures nothing, so it can be stored as a plain function pointer; the
    // static pointer is its way to this test's vector.
    capture = &sent;
    deviceIoControlPtr = [](HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                            LPDWORD bytes, OVERLAPPED* overlapped) -> BOOL {
        capture->assign(static_cast<std::uint8_t*>(in), static_cast<std::uint8_t*>(in) + inSize);
        return Platform::MachineDeviceIoControl(device, code, in, inSize, out, outSize, bytes, overlapped);
    };
    ExpectSuccess(request.Invoke());
    ASSERT_EQ(sent.size(), 68u);
    // The password field covers bytes 28 to 59. Of the 40 characters given, 32 fill it and 8 are
    // dropped; the zero at offset 60 shows that none ran over into what follows.
    EXPECT_EQ(std::string(sent.begin() + 28, sent.begin() + 60), std::string(32, 'p'));
    EXPECT_EQ(U32(sent, 60), 0u);
}

TEST_F(DiskUnlockTest, PasswordAppearsInNoLogAndNoText) {
    const char* password = Presets::LOCKED_DISK_USER_PASSWORD;
    machine_.InjectFault(Sim::Faults::ReturnCode(Kinds::UNLOCK, 5, 2));
    CIoctlMpDiskUnlock first(entry_, 0, LOCKED_PORT << 16);
    first.ValueToSet(password, std::strlen(password));
    ExpectSuccess(first.Invoke());
    EXPECT_EQ(first.GetUnlockStatus(), static_cast<DWORD>(Sim::UNLOCK_DONE));
    CIoctlMpDiskUnlock failing(entry_, 0, LOCKED_PORT << 16);
    failing.ValueToSet(password, std::strlen(password));
    ExpectSuccess(failing.Invoke());
    CConsolidatedError error = failing.Verify();
    ExpectError(error, 4, 0xA0040404, "ReturnCode: 5");

    for (const Sim::LoggedRequest& logged : machine_.Log()) {
        EXPECT_FALSE(contains(logged.input, password));
        EXPECT_EQ(std::vector<std::uint8_t>(logged.input.begin() + 28, logged.input.begin() + 60),
                  std::vector<std::uint8_t>(32, 0));
    }
    for (const std::string& violation : machine_.Violations()) {
        EXPECT_EQ(violation.find(password), std::string::npos);
    }
    std::string texts = error.ErrorMessageText() + error.DebugInformationText() +
                        error.ErrorCodeStringText() + failing.GetStatus().ErrorMessageText() +
                        failing.GetStatus().DebugInformationText();
    EXPECT_EQ(texts.find(password), std::string::npos);
    // Nor does the driver's reply carry it back.
    std::vector<std::uint8_t> reply(failing.GetOutBuffer(),
                                    failing.GetOutBuffer() + failing.GetOutBufferSize());
    EXPECT_FALSE(contains(reply, password));
}

} // namespace
