// The simulated miniport driver: it answers well-formed requests, reports every
// malformed one as a violation, and refuses the current forms when it is of the
// old generation.
#include "sim/MiniportDriver.h"
#include "platform/ByteOrder.h"
#include "platform/ThreadState.h"
#include "sim/Presets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

namespace Kinds = Sim::MiniportKinds;

// Builds a request of size zero bytes and fills the 28-byte header the other framed builders rely
// on: header length at offset 0, signature at 4, time-out at 12, control code at 16, parameter at
// 20 and the length of what follows at 24. The signature is copied as 8 bytes without a
// terminator, so the literal needs at least 8 characters, and size must be at least 28. length and
// size are separate arguments, which lets a test make them disagree.
std::vector<std::uint8_t> frame(const char* signature, std::uint32_t controlCode, std::uint32_t parameter,
                                std::uint32_t length, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    Platform::WriteLe32(bytes.data() + 0, 28);
    std::memcpy(bytes.data() + 4, signature, 8);
    Platform::WriteLe32(bytes.data() + 12, 500);
    Platform::WriteLe32(bytes.data() + 16, controlCode);
    Platform::WriteLe32(bytes.data() + 20, parameter);
    Platform::WriteLe32(bytes.data() + 24, length);
    return bytes;
}

std::vector<std::uint8_t> capabilities(std::uint32_t subFunction, std::uint32_t dataSize,
                                       std::uint32_t length) {
    auto bytes = frame("QuarnATA", 0x80000A00, 0, length, 52 + dataSize);
    const std::uint32_t words[6] = {52, 0, subFunction, 52, dataSize, 0};
    for (int word = 0; word < 6; ++word) {
        Platform::WriteLe32(bytes.data() + 28 + 4 * word, words[word]);
    }
    return bytes;
}

std::vector<std::uint8_t> identify() {
    return frame("QuarnATA", 0x80000A01, 0, 512, 540);
}

// Asks for two bytes at the given offset. The offset and the count are 16-bit values at 28 and 30,
// and the register value comes back at 32, inside the 8 bytes the frame length announces.
std::vector<std::uint8_t> pci(std::uint16_t offset) {
    auto bytes = frame("QuarnATA", 0x80000A02, 0, 8, 36);
    Platform::WriteLe16(bytes.data() + 28, offset);
    Platform::WriteLe16(bytes.data() + 30, 2);
    return bytes;
}

// Addresses port 4, whose number sits in bits 16 to 23 of the parameter. The password field runs
// from offset 28 to 59, so the password may have at most 32 characters; a shorter one is padded by
// the zeros already in the buffer. The master flag follows at 60 and the status at 64, which has
// to be zero in a request.
std::vector<std::uint8_t> unlock(const char* password, std::uint32_t master) {
    auto bytes = frame("QuarnATA", 0x80000A08, 4u << 16, 40, 68);
    std::memcpy(bytes.data() + 28, password, std::strlen(password));
    Platform::WriteLe32(bytes.data() + 60, master);
    return bytes;
}

// The framed form: header, kind at 28, buffer length at 32 and 38 body bytes from 36 on, so the
// frame length is 8 + 38 = 46 and the whole request 74 bytes.
std::vector<std::uint8_t> version(std::uint32_t kind) {
    auto bytes = frame("VyreRdpt", 0xC3512018, 0, 46, 74);
    Platform::WriteLe32(bytes.data() + 28, kind);
    Platform::WriteLe32(bytes.data() + 32, 38);
    return bytes;
}

// The same version request without the 28-byte header, as the old generation takes it. All offsets
// move down by 28, so the body starts at 8, and the control code has to be passed to
// DeviceIoControl itself.
std::vector<std::uint8_t> directVersion(std::uint32_t kind) {
    std::vector<std::uint8_t> bytes(46, 0);
    Platform::WriteLe32(bytes.data() + 0, kind);
    Platform::WriteLe32(bytes.data() + 4, 38);
    return bytes;
}

class MiniportDriverTest : public testing::Test {
protected:
    MiniportDriverTest() : preset_(Sim::Presets::BuildSataWorkstation(machine_)) {
        device_ = machine_.CreateFileA(preset_.controller.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~MiniportDriverTest() override { machine_.CloseHandle(device_); }

    struct Sent {
        BOOL result;
        DWORD lastError;
        DWORD bytesReturned;
        std::vector<std::uint8_t> output;
    };

    Sent send(std::vector<std::uint8_t> input, DWORD controlCode = 0x4D008, std::size_t outputSize = 0) {
        Sent sent{};
        sent.output.assign(outputSize == 0 ? input.size() : outputSize, 0xCC);
        sent.result = machine_.DeviceIoControl(
            device_, controlCode, input.data(), static_cast<DWORD>(input.size()), sent.output.data(),
            static_cast<DWORD>(sent.output.size()), &sent.bytesReturned, nullptr);
        sent.lastError = sent.result ? 0 : Platform::GetLastError();
        return sent;
    }

    Sim::SimController& model() { return *preset_.controller.model; }

    Sim::SimMachine machine_;
    Sim::Presets::SataWorkstation preset_;
    HANDLE device_ = nullptr;
};

TEST_F(MiniportDriverTest, WellFormedRequestsAreAnswered) {
    Sent answered = send(identify());
    ASSERT_TRUE(answered.result);
    EXPECT_EQ(answered.bytesReturned, 540u);
    EXPECT_EQ(Platform::ReadLe32(answered.output.data() + 0), 28u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answered.output.data() + 4), 8), "QuarnATA");
    // The request carried 0 in this word, so the value can only come from the driver's reply.
    EXPECT_EQ(Platform::ReadLe32(answered.output.data() + 20), 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(answered.output.data() + 28, model().ports[0].disk->identify.data(), 512), 0);

    Sent register2 = send(pci(2));
    ASSERT_TRUE(register2.result);
    // Two bytes were asked for but four are read, so this also requires the upper two bytes to be
    // zero.
    EXPECT_EQ(Platform::ReadLe32(register2.output.data() + 32), 0x5A22u);

    Sent ahci = send(capabilities(100, 20, 44));
    ASSERT_TRUE(ahci.result);
    EXPECT_EQ(ahci.bytesReturned, 72u);
    // The answer's data starts at 52, behind the header and the six words; this is its fourth
    // word.
    EXPECT_EQ(Platform::ReadLe32(ahci.output.data() + 52 + 12), 0x3Fu);

    Sent driver = send(version(2));
    ASSERT_TRUE(driver.result);
    EXPECT_EQ(Platform::ReadLe32(driver.output.data() + 32), 38u);
    // The version record starts at 36, behind the header, the kind and the length.
    EXPECT_EQ(Platform::ReadLe16(driver.output.data() + 36 + 6), 15);
    EXPECT_TRUE(machine_.Violations().empty());
}

TEST_F(MiniportDriverTest, MalformedRequestsAreViolations) {
    using Bytes = std::vector<std::uint8_t>;
    auto with32 = [](Bytes bytes, std::size_t offset, std::uint32_t value) {
        Platform::WriteLe32(bytes.data() + offset, value);
        return bytes;
    };
    auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const struct {
        const char* name;
        Bytes input;
        DWORD outputSize;
        const char* reported;
    } cases[] = {
        {"header length", with32(identify(), 0, 27), 0, "HeaderLength"},
        {"time-out", with32(identify(), 12, 0), 0, "Timeout"},
        {"frame length", with32(identify(), 24, 511), 0, "SRB_IO_CONTROL.Length"},
        {"short input", cut(identify(), 539), 540, "input size"},
        {"short output", identify(), 539, "output size"},
        {"address word", with32(identify(), 20, 0x00010001), 0, "address word"},
        {"capabilities data size", with32(capabilities(100, 20, 44), 44, 19), 0, "data size"},
        {"capabilities header", with32(capabilities(100, 20, 44), 28, 51), 0, "word 0"},
        {"capabilities sub-function", capabilities(101, 20, 44), 0, "sub-function"},
        {"capabilities frame length", capabilities(100, 20, 40), 0, "SRB_IO_CONTROL.Length"},
        {"AHCI information parameter", with32(capabilities(100, 20, 44), 20, 1u << 16), 0,
         "request parameter"},
        {"speed port parameter", with32(capabilities(200, 6, 30), 20, 1), 0, "port request parameter"},
        {"PCI length", with32(pci(0), 30, 4), 0, "READWRITE_PCI length"},
        {"PCI offset", pci(255), 0, "READWRITE_PCI offset"},
        {"unlock master flag", unlock("x", 2), 0, "master flag"},
        {"unlock status", with32(unlock("x", 0), 64, 1), 0, "SECURITY_UNLOCK status"},
        {"version kind", version(3), 0, "version kind"},
        {"version buffer length", with32(version(2), 32, 37), 0, "BufLen"},
        {"version signature",
         [] {
             Bytes bytes = version(2);
             std::memcpy(bytes.data() + 4, "VyreRdpX", 8);
             return bytes;
         }(),
         0, "SRB_IO_CONTROL.Signature"},
        {"identify signature",
         [] {
             Bytes bytes = identify();
             std::memcpy(bytes.data() + 4, "VyreRdpt", 8);
             return bytes;
         }(),
         0, "SRB_IO_CONTROL.Signature"},
        {"capabilities signature",
         [] {
             Bytes bytes = capabilities(204, 4, 28);
             std::memcpy(bytes.data() + 4, "QuarnTmp", 8);
             return bytes;
         }(),
         0, "SRB_IO_CONTROL.Signature"},
        {"identify control code", with32(identify(), 16, 0x80000A03), 0, "no driver interface"},
        {"port map data", with32(frame("QuarnATA", 0x80000A04, 0, 4, 32), 28, 1), 0, "PORT_DEVICE_MAP data"},
        {"link capabilities data", with32(frame("VyreRdpt", 0xC351201C, 0, 4, 32), 28, 1), 0,
         "link capabilities data"},
        {"link capabilities frame length", frame("VyreRdpt", 0xC351201C, 0, 8, 36), 0,
         "SRB_IO_CONTROL.Length"},
        {"PCI data", with32(pci(0), 32, 1), 0, "READWRITE_PCI data"},
        {"PCI parameter", with32(pci(0), 20, 1), 0, "PCI request parameter"},
        {"direct version too short", cut(directVersion(2), 45), 74, "input size"},
        {"direct version body", with32(directVersion(2), 20, 1), 0, "VER_BUF body"},
        {"version body", with32(version(2), 40, 1), 0, "VER_BUF body"},
        {"identify data", with32(identify(), 100, 1), 0, "GET_ID_DATA data"},
        {"larger output", identify(), 600, "buffer sizes"},
        {"larger input",
         [] {
             Bytes bytes = pci(0);
             bytes.resize(40);
             return bytes;
         }(),
         36, "buffer sizes"},
    };
    std::size_t reported = 0;
    for (const auto& malformed : cases) {
        SCOPED_TRACE(malformed.name);
        DWORD controlCode = std::string(malformed.name).rfind("direct", 0) == 0 ? 0xC3512018 : 0x4D008;
        Sent refused = send(malformed.input, controlCode, malformed.outputSize);
        EXPECT_FALSE(refused.result);
        EXPECT_NE(refused.lastError, 0u);
        auto violations = machine_.Violations();
        ASSERT_EQ(violations.size(), ++reported);
        EXPECT_NE(violations.back().find(malformed.reported), std::string::npos) << violations.back();
    }
}

// A refusal by generation is an ordinary error and not a violation, which the empty list at the
// end confirms. The two requests fail with different codes: the capabilities with
// ERROR_GEN_FAILURE, the framed version with ERROR_INVALID_PARAMETER.
TEST_F(MiniportDriverTest, OldGenerationRefusesTheCurrentForms) {
    model().generation = Sim::DriverGeneration::Legacy;
    Sent current = send(capabilities(100, 20, 44));
    EXPECT_FALSE(current.result);
    EXPECT_EQ(current.lastError, static_cast<DWORD>(ERROR_GEN_FAILURE));
    Sent legacy = send(capabilities(100, 20, 24));
    EXPECT_TRUE(legacy.result);
    EXPECT_EQ(Platform::ReadLe32(legacy.output.data() + 52 + 12), 0x3Fu);

    Sent framed = send(version(2));
    EXPECT_FALSE(framed.result);
    EXPECT_EQ(framed.lastError, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The direct request has 46 input bytes and 74 for the output. The larger output is accepted
    // in this form, and bytesReturned tells how much of it was filled.
    Sent direct = send(directVersion(2), 0xC3512018, 74);
    ASSERT_TRUE(direct.result);
    EXPECT_EQ(direct.bytesReturned, 46u);
    EXPECT_EQ(Platform::ReadLe32(direct.output.data() + 4), 38u);
    EXPECT_EQ(Platform::ReadLe16(direct.output.data() + 8 + 6), 15);
    EXPECT_TRUE(machine_.Violations().empty());
}

// The password occupies bytes 28 to 59. Both the reply and the logged input must show 32 zeros
// there, while the unlock itself still succeeds.
TEST_F(MiniportDriverTest, UnlockIsLoggedWithoutItsPassword) {
    Sent answered = send(unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD, 0));
    ASSERT_TRUE(answered.result);
    EXPECT_EQ(Platform::ReadLe32(answered.output.data() + 64), static_cast<std::uint32_t>(Sim::UNLOCK_DONE));
    // Neither the reply nor the log carries the password.
    EXPECT_EQ(std::vector<std::uint8_t>(answered.output.begin() + 28, answered.output.begin() + 60),
              std::vector<std::uint8_t>(32, 0));
    auto logged = machine_.LogOf(Kinds::UNLOCK);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(logged[0].input.begin() + 28, logged[0].input.begin() + 60),
              std::vector<std::uint8_t>(32, 0));
    // The rest of the request is kept.
    EXPECT_EQ(Platform::ReadLe32(logged[0].input.data() + 20), 4u << 16);
    EXPECT_EQ(logged[0].input.size(), 68u);
}

TEST_F(MiniportDriverTest, RequestsAreClassifiedByKind) {
    const struct {
        std::vector<std::uint8_t> input;
        DWORD controlCode;
        const char* kind;
    } cases[] = {
        {capabilities(100, 20, 44), 0x4D008, Kinds::AHCI_INFO},
        {capabilities(200, 6, 30), 0x4D008, Kinds::SPEED},
        {capabilities(204, 4, 28), 0x4D008, Kinds::PORT_CAPABILITIES},
        {identify(), 0x4D008, Kinds::IDENTIFY},
        {pci(0), 0x4D008, Kinds::PCI},
        {frame("QuarnATA", 0x80000A04, 0, 4, 32), 0x4D008, Kinds::PORT_MAP},
        {unlock("x", 0), 0x4D008, Kinds::UNLOCK},
        {version(2), 0x4D008, Kinds::RAID_VERSION},
        {directVersion(2), 0xC3512018, Kinds::RAID_VERSION},
        {frame("VyreRdpt", 0xC351201C, 0, 4, 32), 0x4D008, Kinds::NVME_LINK},
    };
    for (const auto& request : cases) {
        SCOPED_TRACE(request.kind);
        // Clearing the log before each request lets the size check prove that one request makes
        // one entry. The framed and the direct version request must end up with the same kind.
        machine_.ClearLog();
        send(request.input, request.controlCode);
        auto logged = machine_.Log();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].kind, request.kind);
    }
    // The message is evaluated only if the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(machine_.Violations().empty()) << machine_.Violations().front();
}

// The signature check must come before the unlock, so the disk stays locked, yet the entry in the
// log is blanked just as for an accepted request.
TEST_F(MiniportDriverTest, UnlockWithAWrongSignatureIsRefusedAndStillLoggedWithoutItsPassword) {
    auto bytes = unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD, 0);
    std::memcpy(bytes.data() + 4, "VyreRdpt", 8);
    Sent refused = send(bytes);
    EXPECT_FALSE(refused.result);
    ASSERT_EQ(machine_.Violations().size(), 1u);
    EXPECT_NE(machine_.Violations()[0].find("SRB_IO_CONTROL.Signature"), std::string::npos);
    EXPECT_TRUE(model().ports[4].disk->security.locked);
    auto logged = machine_.LogOf(Kinds::UNLOCK);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(logged[0].input.begin() + 28, logged[0].input.begin() + 60),
              std::vector<std::uint8_t>(32, 0));
}

TEST_F(MiniportDriverTest, UnlockIgnoresTheHostByteOfTheAddress) {
    auto bytes = unlock(Sim::Presets::LOCKED_DISK_USER_PASSWORD, 0);
    // The word becomes 0x02040000. Its top byte is ignored, and the request still reaches port 4.
    Platform::WriteLe32(bytes.data() + 20, (2u << 24) | (4u << 16));
    Sent answered = send(bytes);
    ASSERT_TRUE(answered.result);
    EXPECT_EQ(Platform::ReadLe32(answered.output.data() + 64), static_cast<std::uint32_t>(Sim::UNLOCK_DONE));
    EXPECT_FALSE(model().ports[4].disk->security.locked);
    EXPECT_TRUE(machine_.Violations().empty());
}

// The same two forms without a defect are refused by the old generation with no violation. Here
// each has one wrong header word, and a violation shows that the header is checked before the
// generation decides.
TEST_F(MiniportDriverTest, OldGenerationChecksTheCurrentFormBeforeRefusingIt) {
    model().generation = Sim::DriverGeneration::Legacy;
    auto capabilitiesBytes = capabilities(100, 20, 44);
    Platform::WriteLe32(capabilitiesBytes.data() + 12, 0);
    auto versionBytes = version(2);
    Platform::WriteLe32(versionBytes.data() + 0, 24);
    EXPECT_FALSE(send(capabilitiesBytes).result);
    EXPECT_FALSE(send(versionBytes).result);
    auto violations = machine_.Violations();
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_NE(violations[0].find("Timeout"), std::string::npos);
    EXPECT_NE(violations[1].find("HeaderLength"), std::string::npos);
}

} // namespace
