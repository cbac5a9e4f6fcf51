// The bytes every miniport request sends, checked against the request formats,
// and the driver's answers read back through the result getters.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpIdentify.h"
#include "ioctl/CIoctlMpPci.h"
#include "ioctl/CIoctlMpPortDeviceMap.h"
#include "ioctl/CIoctlMpUnlock.h"
#include "ioctl/CIoctlNvmeLinkCapabilities.h"
#include "ioctl/CIoctlRaidGetVersion.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace IoctlTest;

// What the entry point received, before the simulator's log redacts anything.
std::vector<std::uint8_t> capturedInput;
DWORD capturedControlCode = 0;
DWORD capturedOutputSize = 0;

BOOL capturingDeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize,
                              LPVOID outBuffer, DWORD outSize, LPDWORD bytesReturned,
                              OVERLAPPED* overlapped) {
    const auto* input = static_cast<const std::uint8_t*>(inBuffer);
    capturedInput.assign(input, input + inSize);
    capturedControlCode = controlCode;
    capturedOutputSize = outSize;
    return Platform::MachineDeviceIoControl(device, controlCode, inBuffer, inSize, outBuffer, outSize,
                                            bytesReturned, overlapped);
}

struct Field {
    std::size_t offset;
    std::size_t width; // 1, 2 or 4
    std::uint32_t value;
};

struct FrameCase {
    const char* name;
    std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
    const char* kind;
    DWORD size;
    const char* signature;
    DWORD controlCode;
    DWORD requestParameter;
    DWORD length;
    DWORD minimumReply;
    std::vector<Field> payload; // every byte not listed is 0
};

// The request formats: frame and payload of each request.
const std::vector<FrameCase>& frameCases() {
    static const std::vector<FrameCase> cases = {
        {"CIoctlMpGetAhciInfo",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetAhciInfo>(d); },
         Sim::MiniportKinds::AHCI_INFO,
         72,
         "QuarnATA",
         0x80000A00,
         0,
         44,
         28,
         {{28, 4, 52}, {32, 4, 0}, {36, 4, 100}, {40, 4, 52}, {44, 4, 20}, {48, 4, 0}}},
        {"CIoctlMpSpeed",
         [](HANDLE d) { return std::make_unique<CIoctlMpSpeed>(d, 2); },
         Sim::MiniportKinds::SPEED,
         58,
         "QuarnATA",
         0x80000A00,
         2u << 16,
         30,
         28,
         {{28, 4, 52}, {32, 4, 0}, {36, 4, 200}, {40, 4, 52}, {44, 4, 6}, {48, 4, 0}}},
        {"CIoctlMpGetPortCapabilities",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetPortCapabilities>(d, 3); },
         Sim::MiniportKinds::PORT_CAPABILITIES,
         56,
         "QuarnATA",
         0x80000A00,
         3u << 16,
         28,
         28,
         {{28, 4, 52}, {32, 4, 0}, {36, 4, 204}, {40, 4, 52}, {44, 4, 4}, {48, 4, 0}}},
        {"CIoctlMpIdentify",
         [](HANDLE d) { return std::make_unique<CIoctlMpIdentify>(d, 0x00010000); },
         Sim::MiniportKinds::IDENTIFY,
         540,
         "QuarnATA",
         0x80000A01,
         0x00010000,
         512,
         512,
         {}},
        {"CIoctlMpDiskUnlock",
         [](HANDLE d) {
             auto unlock = std::make_unique<CIoctlMpDiskUnlock>(d, 1, 0x00040000);
             unlock->ValueToSet("abcd", 4);
             return unlock;
         },
         Sim::MiniportKinds::UNLOCK,
         68,
         "QuarnATA",
         0x80000A08,
         0x00040000,
         40,
         68,
         {{28, 1, 'a'}, {29, 1, 'b'}, {30, 1, 'c'}, {31, 1, 'd'}, {60, 4, 1}, {64, 4, 0}}},
        {"CIoctlMpReadPci",
         [](HANDLE d) { return std::make_unique<CIoctlMpReadPci>(d, 2); },
         Sim::MiniportKinds::PCI,
         36,
         "QuarnATA",
         0x80000A02,
         0,
         8,
         36,
         {{28, 2, 2}, {30, 2, 2}, {32, 4, 0}}},
        {"CIoctlMpGetPortDeviceMap",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetPortDeviceMap>(d, 1); },
         Sim::MiniportKinds::PORT_MAP,
         32,
         "QuarnATA",
         0x80000A04,
         1u << 16,
         4,
         32,
         {{28, 4, 0}}},
        {"CIoctlRaidGetVersion",
         [](HANDLE d) { return std::make_unique<CIoctlRaidGetVersion>(d, 2); },
         Sim::MiniportKinds::RAID_VERSION,
         74,
         "VyreRdpt",
         0xC3512018,
         0,
         46,
         46,
         {{28, 4, 2}, {32, 4, 38}}},
        {"GetNVMeLinkCapabilities",
         [](HANDLE d) { return std::make_unique<GetNVMeLinkCapabilities>(d, 1); },
         Sim::MiniportKinds::NVME_LINK,
         32,
         "VyreRdpt",
         0xC351201C,
         1,
         4,
         32,
         {{28, 4, 0}}},
    };
    return cases;
}

std::vector<std::uint8_t> expectedInput(const FrameCase& frame) {
    std::vector<std::uint8_t> bytes(frame.size, 0);
    Platform::WriteLe32(bytes.data() + 0, 28);
    std::memcpy(bytes.data() + 4, frame.signature, 8);
    Platform::WriteLe32(bytes.data() + 12, 500);
    Platform::WriteLe32(bytes.data() + 16, frame.controlCode);
    Platform::WriteLe32(bytes.data() + 20, frame.requestParameter);
    Platform::WriteLe32(bytes.data() + 24, frame.length);
    for (const Field& field : frame.payload) {
        for (std::size_t index = 0; index < field.width; ++index) {
            bytes[field.offset + index] = static_cast<std::uint8_t>(field.value >> (8 * index));
        }
    }
    return bytes;
}

using MiniportFrameTest = SataMachineTest;

TEST_F(MiniportFrameTest, EveryRequestSendsItsFrameAndPayload) {
    deviceIoControlPtr = &capturingDeviceIoControl;
    for (const FrameCase& frame : frameCases()) {
        SCOPED_TRACE(frame.name);
        capturedInput.clear();
        auto request = frame.make(entry_);
        EXPECT_EQ(request->GetMinimumReply(), frame.minimumReply);
        ExpectSuccess(request->Invoke());
        EXPECT_EQ(capturedControlCode, 0x4D008u);
        EXPECT_EQ(capturedOutputSize, frame.size);
        EXPECT_EQ(capturedInput, expectedInput(frame));
        ExpectSuccess(request->Verify());
        EXPECT_TRUE(request->IsPerformed());
    }
    for (const Sim::LoggedRequest& sent : machine_.Log()) {
        EXPECT_EQ(sent.path, "\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0");
    }
    EXPECT_EQ(machine_.Log().size(), frameCases().size());
    ExpectNoViolations();
}

TEST_F(MiniportFrameTest, GettersReadTheDriversAnswers) {
    Model().ports[1].disk->linkCapabilities = 0x00040003;
    Model().ports[3].capabilities = 0x00C0FFEE;

    CIoctlMpGetAhciInfo ahci(entry_);
    ExpectSuccess(ahci.Invoke());
    const BYTE* info = ahci.GetAhciInfo();
    EXPECT_EQ(Platform::ReadLe32(info + 0), Model().hostCapabilities);
    EXPECT_EQ(Platform::ReadLe32(info + 12), 0x3Fu); // ports 0 to 5 implemented

    CIoctlMpSpeed speed(entry_, 2);
    ExpectSuccess(speed.Invoke());
    const USHORT* speeds = speed.GetSpeed();
    EXPECT_EQ(speeds[0], 2);
    EXPECT_EQ(speeds[1], 3);
    EXPECT_EQ(speeds[2], 3);

    CIoctlMpGetPortCapabilities capabilities(entry_, 3);
    ExpectSuccess(capabilities.Invoke());
    EXPECT_EQ(*capabilities.GetPortCapabilities(), 0x00C0FFEEu);

    CIoctlMpIdentify identify(entry_, 0x00010000);
    ExpectSuccess(identify.Invoke());
    EXPECT_STREQ(identify.GetSerialNumber(), "QS2400A0002         ");
    EXPECT_EQ(Platform::ReadLe16(identify.GetIdentifyData() + 0), 0x0040);

    CIoctlMpReadPci pci(entry_, 2);
    ExpectSuccess(pci.Invoke());
    EXPECT_EQ(Platform::ReadLe16(pci.GetPCIRegister() + 32), 0x5A22);

    CIoctlMpGetPortDeviceMap withDisk(entry_, 1);
    CIoctlMpGetPortDeviceMap withoutDisk(entry_, 3);
    ExpectSuccess(withDisk.Invoke());
    ExpectSuccess(withoutDisk.Invoke());
    EXPECT_EQ(withDisk.GetPortDeviceMap()[28] & 1, 1);
    EXPECT_EQ(withoutDisk.GetPortDeviceMap()[28] & 1, 0);

    CIoctlRaidGetVersion version(entry_, 2);
    ExpectSuccess(version.Invoke());
    const BYTE* record = version.GetRaidVer();
    EXPECT_EQ(Platform::ReadLe16(record + 6), 15);
    EXPECT_EQ(Platform::ReadLe16(record + 8), 2);
    EXPECT_EQ(Platform::ReadLe16(record + 12), 1020);

    GetNVMeLinkCapabilities link(entry_, 1);
    ExpectSuccess(link.Invoke());
    EXPECT_EQ(*link.GetLinkCapabilities(), 0x00040003u);

    ExpectNoViolations();
}

TEST_F(MiniportFrameTest, PciReadsOfTheHeaderFields) {
    const struct {
        USHORT offset;
        USHORT value;
    } registers[] = {{0, 0x1F5A}, {2, 0x5A22}, {8, 0x0003}, {10, 0x0104}, {44, 0x1F5A}, {46, 0x0001}};
    for (const auto& expected : registers) {
        SCOPED_TRACE(expected.offset);
        CIoctlMpReadPci pci(entry_, expected.offset);
        ExpectSuccess(pci.Invoke());
        EXPECT_EQ(Platform::ReadLe16(pci.GetPCIRegister() + 32), expected.value);
    }
}

TEST_F(MiniportFrameTest, OptionRomVersionIsAskedWithKindOne) {
    Model().optionRomVersion->major = 14;
    CIoctlRaidGetVersion version(entry_, 1);
    ExpectSuccess(version.Invoke());
    EXPECT_EQ(U32(SentInput(Sim::MiniportKinds::RAID_VERSION), 28), 1u);
    EXPECT_EQ(Platform::ReadLe16(version.GetRaidVer() + 6), 14);
}

} // namespace

namespace {

// A request whose input is smaller than its class builds.
template <typename Request> class Shrunk : public Request {
public:
    template <typename... Arguments>
    explicit Shrunk(DWORD inputSize, Arguments... arguments) : Request(arguments...) {
        this->inBufferSize_ = inputSize;
    }
};

TEST_F(MiniportFrameTest, InputSmallerThanTheStructureIsRefusedWithTheClassesTexts) {
    const struct {
        const char* structure;
        const char* worker;
        DWORD size;    // named in the texts
        DWORD refused; // an input size that is refused
        DWORD enough;  // the smallest input that is built
        std::function<std::unique_ptr<CIoctl>(HANDLE, DWORD)> make;
    } cases[] = {
        {"GET_SET_CAPABILITIES", "CIoctlMpGetSetCapabilities", 52, 51, 52,
         [](HANDLE d, DWORD size) { return std::make_unique<Shrunk<CIoctlMpSpeed>>(size, d, UCHAR{0}); }},
        {"GET_ID_DATA", "CIoctlMpIdentify", 540, 539, 540,
         [](HANDLE d, DWORD size) { return std::make_unique<Shrunk<CIoctlMpIdentify>>(size, d, DWORD{0}); }},
        {"SECURITY_UNLOCK", "CIoctlMpDiskUnlock", 68, 67, 68,
         [](HANDLE d, DWORD size) {
             auto unlock = std::make_unique<Shrunk<CIoctlMpDiskUnlock>>(size, d, DWORD{0}, DWORD{0});
             unlock->ValueToSet("x", 1);
             return unlock;
         }},
        {"READWRITE_PCI", "CIoctlMpReadPci", 36, 35, 36,
         [](HANDLE d, DWORD size) { return std::make_unique<Shrunk<CIoctlMpReadPci>>(size, d, USHORT{0}); }},
        {"PORT_DEVICE_MAP", "CIoctlMpGetPortDeviceMap", 32, 31, 32,
         [](HANDLE d, DWORD size) {
             return std::make_unique<Shrunk<CIoctlMpGetPortDeviceMap>>(size, d, UCHAR{0});
         }},
        // The frame and VER_BUF's head are written, so an input of the structure's
        // own size is refused too.
        {"VER_BUF", "CIoctlRaidGetVersion", 9, 9, 36,
         [](HANDLE d, DWORD size) {
             return std::make_unique<Shrunk<CIoctlRaidGetVersion>>(size, d, DWORD{2});
         }},
    };
    for (const auto& small : cases) {
        SCOPED_TRACE(small.structure);
        auto request = small.make(entry_, small.refused);
        CConsolidatedError error = request->Invoke();
        ExpectError(error, 4, 0xA0030137,
                    std::string("InBufferSize is too small, must be >= sizeof(") + small.structure + ") " +
                        small.worker + "::_realFormatInputBuffer");
        EXPECT_EQ(error.DebugInformationText(),
                  "InBufferSize = " + std::to_string(small.refused) + "\n, sizeof(" + small.structure +
                      ")= " + std::to_string(small.size) +
                      "\nreal_FormatInputBuffer() returned an error in CIoctl::_realInvoke");
        EXPECT_EQ(request->GetInBuffer(), nullptr);
        auto exact = small.make(entry_, small.enough);
        ExpectSuccess(exact->FormatInputBuffer());
        EXPECT_NE(exact->GetInBuffer(), nullptr);
    }
    EXPECT_EQ(machine_.Log().size(), 0u);
}

} // namespace
