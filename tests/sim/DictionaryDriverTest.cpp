/*
 * Drives a simulated RAID controller through the platform's device calls with hand-built
 * dictionary requests, and checks the bytes that come back. The frame builders produce well-formed
 * requests; a test sends one as it is or damages it first, then reads the reply by byte offset.
 * Two kinds of refusal are kept apart: a malformed request makes the call fail and adds a
 * violation to the machine, while a well-formed request that can't be met succeeds as a call and
 * carries a return code at offset 20. The last test leaves the wire format aside and checks the
 * preset machines directly.
 */
#include "sim/DictionaryDriver.h"
#include "platform/ByteOrder.h"
#include "platform/SetupDevices.h"
#include "sim/Presets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A dictionary request as the wire format has it.
Bytes frame(const char* signature, std::uint32_t code, std::uint32_t size, std::uint32_t length) {
    // The buffer starts zeroed, so the return code at 20 and the body after the 28-byte header
    // stay zero until a caller fills them. Size must be at least 28 for these writes to stay
    // inside. Length is taken as given, not derived from size, so a test can make the two
    // disagree.
    Bytes buffer(size, 0);
    Platform::WriteLe32(&buffer[0], 28);
    std::memcpy(&buffer[4], signature, 8);
    Platform::WriteLe32(&buffer[12], 500);
    Platform::WriteLe32(&buffer[16], code);
    Platform::WriteLe32(&buffer[24], length);
    return buffer;
}

// 36 bytes are the 28-byte header and 8 bytes of body; those 8 are the length written at 24.
Bytes supportedRequest() {
    return frame("VyreRdpt", 0x90000A02, 36, 8);
}

// Room is the number of 8-byte descriptors the request claims space for. It changes the length
// word and not the buffer, which stays at 1024 bytes: room 13 gives 16 + 8 * 13 = 120. The
// descriptors offset of 44 is the 28-byte header plus the 16 fixed bytes.
Bytes fieldsRequest(std::uint32_t dictionary, std::uint32_t room) {
    Bytes buffer = frame("VyreRdpt", 0x90000A03, 1024, 16 + 8 * room);
    Platform::WriteLe32(&buffer[28], dictionary);
    Platform::WriteLe32(&buffer[36], 44);
    return buffer;
}

// Asks for one field of dictionary 1. The frame is 48 fixed bytes, one 8-byte descriptor and one
// instance record of descriptor plus value. A one-byte value gives 48 + 8 + 9 = 65 bytes and
// length 37, with the values at 48 + 8 = 56. The instance count at 44 stays zero, because the
// driver refuses a request that sets it.
Bytes valuesRequest(std::uint32_t fieldId, std::uint32_t sizeCode, std::uint32_t valueSize) {
    std::uint32_t size = (valueSize + 8) + 8 + 48;
    Bytes buffer = frame("VyreRdpt", 0x90000A04, size, size - 28);
    Platform::WriteLe32(&buffer[28], 1);
    Platform::WriteLe32(&buffer[32], 48);
    Platform::WriteLe32(&buffer[36], 1);
    Platform::WriteLe32(&buffer[40], 56);
    Platform::WriteLe32(&buffer[48], fieldId);
    Platform::WriteLe32(&buffer[52], sizeCode);
    return buffer;
}

class DictionaryDriverTest : public testing::Test {
protected:
    DictionaryDriverTest() : scoped_(machine_) {
        Sim::MachineBuilder builder(machine_);
        Sim::SimController controller;
        controller.SetPciIdentity(0x1F5A, 0x5A22, 0x1F5A, 1, 1, 0x010400);
        built_ = builder.AddSataRaidController(controller);
        device_ =
            Platform::CreateFile2(Platform::NarrowToWide(built_.path).c_str(), 0, 0, OPEN_EXISTING, nullptr);
    }

    // Sends the request; the reply lands in output (of the request's size unless given).
    BOOL send(const Bytes& request, Bytes& output, DWORD outputSize = 0) {
        // Zeroing the output first keeps bytes of an earlier reply from satisfying a later check.
        output.assign(outputSize == 0 ? request.size() : outputSize, 0);
        DWORD returned = 0;
        return Platform::DeviceIoControl(device_, 0x4D008, const_cast<std::uint8_t*>(request.data()),
                                         static_cast<DWORD>(request.size()), output.data(),
                                         static_cast<DWORD>(output.size()), &returned, nullptr);
    }

    // Must stay declared before scoped_, which is built from it: members are constructed in this
    // order and destroyed in reverse.
    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::BuiltController built_;
    HANDLE device_ = nullptr;
};

TEST_F(DictionaryDriverTest, MalformedRequestsAreRefusedAsViolations) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        DWORD outputSize;
        const char* violation;
    };
    // A row disturbs one rule and keeps the related words in agreement, so that the named check is
    // the one that refuses. The violation column is a fragment of the expected text.
    const Case cases[] = {
        {"header length",
         [] {
             Bytes b = supportedRequest();
             Platform::WriteLe32(&b[0], 24);
             return b;
         },
         0, "HeaderLength"},
        {"time-out",
         [] {
             Bytes b = supportedRequest();
             Platform::WriteLe32(&b[12], 5);
             return b;
         },
         0, "Timeout"},
        {"supported length",
         [] {
             Bytes b = supportedRequest();
             Platform::WriteLe32(&b[24], 4);
             return b;
         },
         0, "Length"},
        {"request parameter",
         [] {
             Bytes b = supportedRequest();
             Platform::WriteLe32(&b[20], 1);
             return b;
         },
         0, "ReturnCode"},
        {"output of another size", [] { return supportedRequest(); }, 40, "output size"},
        {"supported buffer of 40 bytes", [] { return frame("VyreRdpt", 0x90000A02, 40, 8); }, 0,
         "buffer size"},
        {"fields buffer of 512 bytes",
         [] {
             Bytes b = fieldsRequest(1, 13);
             b.resize(512);
             return b;
         },
         0, "buffer size"},
        {"values buffer with half an instance record more",
         [] {
             // 48 + 8 descriptor bytes, then 1.5 records of 9 bytes.
             Bytes b = valuesRequest(0x434F0004, 0, 1);
             // The buffer grows from 65 to 69 bytes, which leaves 13 after offset 56, no multiple
             // of 9. Length is rewritten to 41 to match the new size; otherwise the length check
             // could refuse first.
             b.resize(b.size() + 4);
             Platform::WriteLe32(&b[24], static_cast<std::uint32_t>(b.size() - 28));
             return b;
         },
         0, "whole number"},
        {"values descriptors past the buffer",
         [] {
             Bytes b = valuesRequest(0x434F0004, 0, 1);
             // Three descriptors put the values at 48 + 8 * 3 = 72, so count and offset agree with
             // each other but run past the 65-byte buffer.
             Platform::WriteLe32(&b[36], 3);
             Platform::WriteLe32(&b[40], 72);
             return b;
         },
         0, "field count"},
        {"fields length not 16 + 8n",
         [] {
             Bytes b = fieldsRequest(1, 13);
             Platform::WriteLe32(&b[24], 20);
             return b;
         },
         0, "Length"},
        {"fields descriptor offset",
         [] {
             Bytes b = fieldsRequest(1, 13);
             Platform::WriteLe32(&b[36], 48);
             return b;
         },
         0, "descriptors offset"},
        {"values offset",
         [] {
             Bytes b = valuesRequest(0x434F0004, 0, 1);
             Platform::WriteLe32(&b[40], 60);
             return b;
         },
         0, "values offset"},
        {"values instance count",
         [] {
             Bytes b = valuesRequest(0x434F0004, 0, 1);
             Platform::WriteLe32(&b[44], 1);
             return b;
         },
         0, "instance count"},
        {"unknown field", [] { return valuesRequest(0x434F0063, 0, 1); }, 0, "not a field"},
        {"field with another size code", [] { return valuesRequest(0x434F0004, 2, 4); }, 0, "not a field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.ClearLog();
        // Counted after ClearLog, so the comparison holds whether or not clearing the log also
        // drops violations.
        std::size_t before = machine_.Violations().size();
        Bytes output;
        EXPECT_FALSE(send(c.make(), output, c.outputSize));
        std::vector<std::string> violations = machine_.Violations();
        ASSERT_EQ(violations.size(), before + 1);
        EXPECT_NE(violations.back().find(c.violation), std::string::npos) << violations.back();
    }
}

TEST_F(DictionaryDriverTest, RefusalsThatAreAnswersCarryAReturnCode) {
    Bytes output;
    // The RAID port has no port dictionary.
    ASSERT_TRUE(send(fieldsRequest(2, 13), output));
    EXPECT_EQ(Platform::ReadLe32(&output[20]), Sim::DictionaryDriver::RETURN_CODE_NOT_SUPPORTED);
    // Room for 8 descriptors, the controller dictionary has 9.
    ASSERT_TRUE(send(fieldsRequest(1, 8), output));
    EXPECT_EQ(Platform::ReadLe32(&output[20]), Sim::DictionaryDriver::RETURN_CODE_BUFFER_TOO_SMALL);
    // Nine descriptors are an exact fit, with length 16 + 8 * 9 = 88, so this pins the boundary
    // between too small and enough.
    ASSERT_TRUE(send(fieldsRequest(1, 9), output));
    EXPECT_EQ(Platform::ReadLe32(&output[20]), 0u);
    EXPECT_EQ(Platform::ReadLe32(&output[40]), 9u);
    EXPECT_TRUE(machine_.Violations().empty());
}

// The reply keeps the request's layout but fills in the instance count at 44, which was sent as
// zero. The record at 56 repeats the field id and size code before the value, so the value is at
// 56 + 8 = 64, the last byte of the 65.
TEST_F(DictionaryDriverTest, ValuesComeWithTheirDescriptorsPerInstance) {
    Bytes output;
    ASSERT_TRUE(send(valuesRequest(0x434F0004, 0, 1), output));
    EXPECT_EQ(Platform::ReadLe32(&output[20]), 0u);
    EXPECT_EQ(Platform::ReadLe32(&output[40]), 56u);
    EXPECT_EQ(Platform::ReadLe32(&output[44]), 1u);
    EXPECT_EQ(Platform::ReadLe32(&output[56]), 0x434F0004u);
    EXPECT_EQ(Platform::ReadLe32(&output[60]), 0u);
    EXPECT_EQ(output[64], 1u); // SATA RAID
}

TEST(DictionaryPresets, EveryNamedMachineBuildsAndTheServerListsSpanningFirst) {
    for (const std::string& name : Sim::Presets::Names()) {
        SCOPED_TRACE(name);
        Sim::SimMachine machine;
        EXPECT_TRUE(Sim::Presets::BuildByName(name, machine));
    }
    Sim::SimMachine unknown;
    EXPECT_FALSE(Sim::Presets::BuildByName("mainframe", unknown));

    Sim::SimMachine machine;
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
    EXPECT_EQ(server.spanning.node, 0u);
    EXPECT_EQ(server.sata.node, 1u);
    EXPECT_EQ(server.nvme.node, 2u);
    // Expected values of field 0x434F0004 in the order of the controllers array below; both must
    // be reordered together.
    std::uint8_t types[] = {3, 1, 2};
    const Sim::BuiltController* controllers[] = {&server.spanning, &server.sata, &server.nvme};
    for (int index = 0; index < 3; ++index) {
        auto driver = controllers[index]->device->Handler<Sim::DictionaryDriver>();
        ASSERT_NE(driver, nullptr);
        const Sim::SimDictionary* dictionary = driver->Dictionaries().raidPort.Find(1);
        ASSERT_NE(dictionary, nullptr);
        EXPECT_EQ(dictionary->instances.at(0).at(dictionary->FieldIndex(0x434F0004)).at(0), types[index]);
    }
    Sim::SimMachine crowded;
    EXPECT_EQ(Sim::Presets::BuildCrowdedMachine(crowded).size(), Sim::Presets::CROWDED_CONTROLLERS);
    EXPECT_GT(Sim::Presets::CROWDED_CONTROLLERS, 51u);
}

} // namespace
