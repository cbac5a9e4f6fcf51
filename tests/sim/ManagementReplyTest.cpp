// The simulated driver's controller, capabilities, drive and change requests,
// sent as raw frames.
#include "sim/ManagementDevices.h"
#include "support/TestEnvironment.h"

#include "platform/ByteOrder.h"
#include "platform/SetupDevices.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<std::uint8_t>;

// The header fills the first 28 bytes and the payload length counts what follows, so a smaller
// size would wrap around. The status at 20 stays zero, as a request must have it.
Frame managementFrame(std::uint32_t controlCode, std::uint32_t size) {
    Frame bytes(size, 0);
    Platform::WriteLe32(bytes.data(), 28);
    const char signature[] = "VYREMgmt";
    std::copy(signature, signature + 8, bytes.begin() + 4);
    Platform::WriteLe32(bytes.data() + 12, 30000);
    Platform::WriteLe32(bytes.data() + 16, controlCode);
    Platform::WriteLe32(bytes.data() + 24, size - 28);
    return bytes;
}

// Copies the whole identifier without a check, so the frame must reach at least 16 bytes past the
// offset.
void putGuid(Frame& frame, std::size_t offset, std::uint32_t number) {
    Sim::ManagementGuid guid = Sim::MakeManagementGuid(number);
    std::copy(guid.begin(), guid.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Holds one controller with identifier 1, one drive with 2 and one array with 3. The tests name
// these numbers in their requests, and any other number is unknown to the information requests.
struct ReplyTest {
    Sim::SimMachine machine;
    Sim::ScopedMachine installed{machine};
    HANDLE device = nullptr;
    HANDLE mutex = nullptr;

    ReplyTest() {
        Sim::ManagementController controller;
        controller.identifier = Sim::MakeManagementGuid(1);
        // The two bytes differ, so a reply that swapped them would be noticed.
        controller.number = 0x0203;
        controller.name = "Sim Controller";
        controller.maxVolumesPerArray = 2;
        controller.type = 1;
        // Two values lead to two descriptors in the capabilities reply, in this order.
        controller.descriptorValues = {8, 32};
        Sim::ManagementDrive drive(Sim::MakeManagementGuid(2));
        drive.serialNumber = "SERIAL-0002";
        drive.capacityCount = 1000;
        drive.capacityUnit = 512;
        drive.kind = 3;
        drive.port = 5;
        controller.drives = {drive};
        controller.arrays = {Sim::MakeManagementGuid(3)};
        Sim::AddManagementDevice(machine, Sim::ManagementNode("rvStorE", "\\Device\\RaidPort0"),
                                 Sim::SingleControllerDevice(controller));
        Platform::WideString path = Platform::NarrowToWide("\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0");
        device = Platform::CreateFile2(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, nullptr);
        mutex = Platform::CreateMutexW(
            nullptr, FALSE,
            Platform::NarrowToWide("Global\\QuarnVYRE___?_Global_GlobalRoot_Device_RaidPort0").c_str());
    }
    ~ReplyTest() {
        Platform::CloseHandle(mutex);
        Platform::CloseDevice(device);
    }

    // Sends with the device's mutex held; the reply's status.
    std::uint32_t Send(Frame& bytes) {
        // The mutex is taken and released around each request, so several can be sent in a row
        // from one test.
        EXPECT_EQ(Platform::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        DWORD returned = 0;
        auto size = static_cast<DWORD>(bytes.size());
        BOOL sent = Platform::DeviceIoControl(device, 0x4D008, bytes.data(), size, bytes.data(), size,
                                              &returned, nullptr);
        Platform::ReleaseMutex(mutex);
        EXPECT_TRUE(sent);
        // The status is read from the buffer that carried the request. In these tests 0 means
        // success, 3 an unknown identifier and 4 a frame too small for the reply.
        return Platform::ReadLe32(bytes.data() + 20);
    }
};

TEST(ManagementReplies, ControllerInfoEntry) {
    ReplyTest test;
    // The entry starts at 34, after the header, four more bytes and the two-byte count, and takes
    // 335 bytes, which makes 369 in all.
    Frame frame = managementFrame(0x44000, 34 + 335);
    EXPECT_EQ(test.Send(frame), 0u);
    EXPECT_EQ(Platform::ReadLe16(frame.data() + 32), 1);
    const std::uint8_t* entry = frame.data() + 34;
    Sim::ManagementGuid guid = Sim::MakeManagementGuid(1);
    EXPECT_TRUE(std::equal(guid.begin(), guid.end(), entry));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 16)), "Sim Controller");
    // Offsets from here on count from the start of the entry, so 274 is byte 308 of the frame.
    EXPECT_EQ(Platform::ReadLe16(entry + 274), 0x0203);
    EXPECT_EQ(Platform::ReadLe16(entry + 296), 2);
    EXPECT_EQ(entry[303], 1);
    EXPECT_TRUE(test.machine.Violations().empty());
}

TEST(ManagementReplies, CapabilitiesDescriptors) {
    ReplyTest test;
    Frame frame = managementFrame(0x44008, 73);
    // The request carries the controller's identifier at 32, and the reply puts its descriptor
    // count in the same place. Code that needs the identifier later has to keep its own copy.
    putGuid(frame, 32, 1);
    EXPECT_EQ(test.Send(frame), 0u);
    EXPECT_EQ(frame[32], 2);
    // Descriptors are ten bytes long and start at 33, with the value three bytes in. The two
    // values are therefore at 36 and 46.
    EXPECT_EQ(Platform::ReadLe16(frame.data() + 33 + 3), 8);
    EXPECT_EQ(Platform::ReadLe16(frame.data() + 43 + 3), 32);
    // A well-formed request for an unknown controller is answered with a status; Send still
    // expects the call itself to succeed.
    Frame unknown = managementFrame(0x44008, 73);
    putGuid(unknown, 32, 9);
    EXPECT_EQ(test.Send(unknown), 3u);
}

TEST(ManagementReplies, DriveEntryOfControllerAndSingleDrive) {
    ReplyTest test;
    // Scope 1 asks for the drives of a controller and scope 4 for one drive, so the identifier
    // names the controller in the first case and the drive in the second. The list form may have
    // spare room, here 400 bytes, while the single form must be exactly 216. Both must return the
    // same entry.
    for (std::uint8_t scope : {1, 4}) {
        SCOPED_TRACE(int(scope));
        Frame frame = managementFrame(0x4400C, scope == 1 ? 400 : 216);
        frame[32] = scope;
        putGuid(frame, 33, scope == 1 ? 1 : 2);
        EXPECT_EQ(test.Send(frame), 0u);
        EXPECT_EQ(Platform::ReadLe16(frame.data() + 32), 1);
        const std::uint8_t* entry = frame.data() + 34;
        // The text fills its 20 characters with spaces and has no terminator to rely on, so the
        // length is given explicitly.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 48), 20), "SERIAL-0002         ");
        EXPECT_EQ(Platform::ReadLe32(entry + 116), 1000u);
        EXPECT_EQ(Platform::ReadLe32(entry + 124), 512u);
        EXPECT_EQ(entry[135], 3);
        EXPECT_EQ(entry[136], 5);
    }
    // 100 bytes cannot hold a drive entry, whose fields reach past byte 170. For the list form
    // this is an ordinary status 4 and not a violation, as the empty list below confirms.
    Frame small = managementFrame(0x4400C, 100);
    small[32] = 1;
    putGuid(small, 33, 1);
    EXPECT_EQ(test.Send(small), 4u);
    EXPECT_TRUE(test.machine.Violations().empty());
}

TEST(ManagementReplies, MalformedRequestsAreViolations) {
    struct Case {
        const char* what;
        std::uint32_t code;
        std::uint32_t size;
        std::function<void(Frame&)> fill;
    };
    // Each frame is filled so that the named fault is the one that counts. In the create case, 110
    // bytes leave room for one identifier from 94 on, while the count claims two, which would need
    // 126.
    const Case cases[] = {
        {"drive info with an unknown scope", 0x4400C, 216, [](Frame& f) { f[32] = 3, putGuid(f, 33, 2); }},
        {"scoped drive info with a null identifier", 0x4400C, 216, [](Frame& f) { f[32] = 4; }},
        {"capabilities with a null identifier", 0x44008, 73, [](Frame&) {}},
        {"delete without a volume", 0x48028, 48, [](Frame&) {}},
        {"create whose count disagrees with its size", 0x48000, 110,
         [](Frame& f) { Platform::WriteLe16(f.data() + 32, 2), putGuid(f, 94, 2); }},
        {"rebuild with a nonzero tail", 0x4802C, 69,
         [](Frame& f) {
             // The volume, a count of 1 and the drive at 50 are all valid and end at byte 65. Byte
             // 67 lies in the tail behind them, which has to be zero.
             putGuid(f, 32, 4), Platform::WriteLe16(f.data() + 48, 1), putGuid(f, 50, 2), f[67] = 1;
         }},
        {"switch byte with low bits", 0x48054, 49, [](Frame& f) { putGuid(f, 32, 3), f[48] = 0x81; }},
        {"policy byte with low bits", 0x4804C, 49, [](Frame& f) { putGuid(f, 32, 4), f[48] = 0x21; }},
        {"change of a wrong size", 0x48030, 57, [](Frame& f) { putGuid(f, 32, 4); }},
        // Single-object information forms have their own sizes: 216, 369, 143, 102.
        {"single drive info of 217 bytes", 0x4400C, 217, [](Frame& f) { f[32] = 4, putGuid(f, 33, 2); }},
        {"single controller info of 704 bytes", 0x44000, 704, [](Frame& f) { f[32] = 1, putGuid(f, 33, 1); }},
        {"single volume info of 144 bytes", 0x44014, 144, [](Frame& f) { f[32] = 3, putGuid(f, 33, 2); }},
        {"single array info of 101 bytes", 0x44020, 101, [](Frame& f) { f[32] = 2, putGuid(f, 33, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyTest test;
        Frame frame = managementFrame(c.code, c.size);
        c.fill(frame);
        // The request is sent by hand because Send expects the call to succeed. Its result is not
        // looked at here; the single violation is what counts.
        EXPECT_EQ(Platform::WaitForSingleObject(test.mutex, 0), WAIT_OBJECT_0);
        DWORD returned = 0;
        Platform::DeviceIoControl(test.device, 0x4D008, frame.data(), c.size, frame.data(), c.size, &returned,
                                  nullptr);
        Platform::ReleaseMutex(test.mutex);
        EXPECT_EQ(test.machine.Violations().size(), 1u);
    }
}

TEST(ManagementReplies, WellFormedChangesAreAcceptedAndLogged) {
    ReplyTest test;
    // The size follows from the content: 32 bytes, the array's identifier of 16, a count of 2
    // bytes and two drives of 16 each make 82.
    Frame add = managementFrame(0x48048, 82);
    putGuid(add, 32, 3);
    Platform::WriteLe16(add.data() + 48, 2);
    putGuid(add, 50, 2);
    // Drive 5 is not among the controller's drives, and the request is accepted all the same, so
    // this checks the form of the frame and not whether its drives exist.
    putGuid(add, 66, 5);
    EXPECT_EQ(test.Send(add), 0u);
    // An accepted change is logged under its own name together with the whole input frame, header
    // included, so a test can inspect what was sent.
    auto log = test.machine.LogOf("management.add-drives-to-array");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].input.size(), 82u);
    EXPECT_TRUE(test.machine.Violations().empty());
}

} // namespace
