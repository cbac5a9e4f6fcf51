/*
 * Sends the three dictionary requests to a simulated device and checks both directions: the bytes
 * that reach the driver, and how its replies are verified and read. The usual path is to construct
 * a request, give a values request its descriptors, call Invoke, then use the accessors, which
 * verify the reply themselves and throw on failure. A fields reply supplies the field count,
 * descriptors and value size for building a values request. The simulated device keeps a log and
 * injected faults that the table-driven tests clear between cases.
 */
#include "DictionaryTestDevice.h"

#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "ioctl/CIoctlSupportedDictionaries.h"
#include "platform/ByteOrder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Error = CConsolidatedError;

// Reads with a fixed byte order and without a bounds check, so callers make sure of the size of
// the input first.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return Platform::ReadLe32(bytes.data() + offset);
}

// One field of 1 byte and one of 4, 5 value bytes in all; both descriptors reappear in the
// expected words from offset 48.
const DictionaryFieldDescriptor TWO_FIELDS[] = {{0x434F0004, 0}, {0x434F0006, 2}};

// One row describes a request and the input it must produce. The request is built by a function
// because it needs the device handle, which exists only while a test is running.
struct RequestCase {
    const char* name;
    std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
    const char* kind;
    const char* signature;
    DWORD controlCode;
    DWORD bufferSize;
    // Can be smaller than the buffer: a fields request has a 1024-byte buffer but needs just 44 +
    // 8 x 10 = 124 bytes back for 10 fields.
    DWORD minimumReply;
    // The length word at offset 24 counts what follows the 28-byte header up to the minimum reply:
    // 36 - 28 = 8, 124 - 28 = 96, 127 - 28 = 99. It does not follow the buffer size.
    DWORD length;
    // Pairs of byte offset and expected word, for the part behind the common header.
    std::vector<std::pair<std::size_t, std::uint32_t>> words;
};

class DictionaryRequestTest : public testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the log and the faults do not
    // carry over from one test to the next.
    DictionaryTestDevice device_;
};

TEST_F(DictionaryRequestTest, RequestsAreBuiltWithTheirFramesSizesAndWords) {
    const RequestCase cases[] = {
        {"supported, RAID port",
         [](HANDLE h) { return std::make_unique<CIoctlSupportedDictionaries>(h, true); },
         Sim::DictionaryKind::RaidSupported.c_str(),
         "VyreRdpt",
         0x90000A02,
         36,
         36,
         8,
         {{28, 0}, {32, 0}}},
        {"supported, miniport",
         [](HANDLE h) { return std::make_unique<CIoctlSupportedDictionaries>(h, false); },
         Sim::DictionaryKind::MiniportSupported.c_str(),
         "QuarnTmp",
         0x90000A02,
         36,
         36,
         8,
         {{28, 0}, {32, 0}}},
        {"fields of the end-device dictionary, 10 fields",
         [](HANDLE h) { return std::make_unique<CIoctlDictionaryFields>(h, true, 8, 10); },
         Sim::DictionaryKind::RaidFields.c_str(),
         "VyreRdpt",
         0x90000A03,
         1024,
         124,
         96,
         {{28, 8}, {32, 0}, {36, 44}, {40, 0}}},
        {"values, 2 fields of 5 bytes, 3 instances",
         [](HANDLE h) {
             auto request = std::make_unique<CIoctlDictionaryValues>(h, true, 1, 3, 2, 5);
             // The descriptors are part of the input, so they have to be set before Invoke formats
             // it.
             request->setDictionaryFields(TWO_FIELDS);
             return request;
         },
         Sim::DictionaryKind::RaidValues.c_str(),
         "VyreRdpt",
         0x90000A04,
         127,
         127,
         99,
         {{28, 1},
          {32, 48},
          {36, 2},
          {40, 64},
          {44, 0},
          {48, 0x434F0004},
          {52, 0},
          {56, 0x434F0006},
          {60, 2}}},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the log would still hold the earlier cases and the size check below would
        // fail from the second case on.
        device_.machine.ClearLog();
        std::unique_ptr<CIoctl> request = c.make(device_.handle);
        // The outer control code is the same for all the requests. What tells them apart is the
        // signature at offset 4 and the code at offset 16.
        EXPECT_EQ(request->GetControlCode(), 0x4D008u);
        EXPECT_EQ(request->GetInBufferSize(), c.bufferSize);
        EXPECT_EQ(request->GetOutBufferSize(), c.bufferSize);
        EXPECT_EQ(request->GetMinimumReply(), c.minimumReply);
        // The result is left unused because this test is about what was sent; replies are tested
        // separately.
        request->Invoke();
        auto log = device_.machine.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, c.kind);
        EXPECT_EQ(log[0].ioControlCode, 0x4D008u);
        const std::vector<std::uint8_t>& input = log[0].input;
        // Has to be an ASSERT, because the reads below do not check their offsets.
        ASSERT_EQ(input.size(), c.bufferSize);
        EXPECT_EQ(le32(input, 0), 28u);
        // The signature is exactly eight characters without a terminator, so the string is built
        // with an explicit length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.data() + 4), 8), c.signature);
        EXPECT_EQ(le32(input, 12), 500u);
        EXPECT_EQ(le32(input, 16), c.controlCode);
        // This word is where the driver puts its return code, so it goes out as 0.
        EXPECT_EQ(le32(input, 20), 0u);
        EXPECT_EQ(le32(input, 24), c.length);
        for (const auto& [offset, value] : c.words) {
            SCOPED_TRACE(offset);
            EXPECT_EQ(le32(input, offset), value);
        }
    }
    EXPECT_EQ(device_.machine.Violations(), std::vector<std::string>{});
}

// Each case alters the driver's reply and names the code verification reports.
struct ReplyCase {
    const char* name;
    std::function<void(std::uint8_t*, DWORD, Sim::IoReply&)> alter;
    // 0 marks a reply that must be accepted; the comparison below turns it into ERROR_NO_ERROR.
    DWORD expected;
};

TEST_F(DictionaryRequestTest, RepliesAreCheckedByTheMiniportRules) {
    const ReplyCase cases[] = {
        {"sound reply", [](std::uint8_t*, DWORD, Sim::IoReply&) {}, 0},
        {"header length 24", [](std::uint8_t* out, DWORD, Sim::IoReply&) { Platform::WriteLe32(out, 24); },
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
        {"return code 0xFFFFFFFF",
         [](std::uint8_t* out, DWORD, Sim::IoReply&) { Platform::WriteLe32(out + 20, 0xFFFFFFFF); },
         Error::DRIVER_ERROR_SRB_RETURN_CODE},
        {"100 bytes for 10 fields",
         [](std::uint8_t*, DWORD, Sim::IoReply& reply) { reply.bytesReturned = 100; },
         Error::DRIVER_ERROR_RESPONSE_TOO_SHORT},
        {"exactly the minimum", [](std::uint8_t*, DWORD, Sim::IoReply& reply) { reply.bytesReturned = 124; },
         0},
        {"more than the buffer",
         [](std::uint8_t*, DWORD, Sim::IoReply& reply) { reply.bytesReturned = 1025; },
         Error::DRIVER_ERROR_RESPONSE_OVERRUN},
    };
    // For 10 fields the accepted range is 124 to 1024 bytes, both ends taken from the request: 100
    // is too short, 124 passes, and 1025 is one byte more than the buffer could have received.
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the fault of the previous case, which would otherwise alter this reply as well.
        device_.machine.ClearFaults();
        Sim::Fault fault;
        fault.kind = Sim::DictionaryKind::RaidFields;
        fault.alterReply = c.alter;
        device_.machine.InjectFault(fault);
        CIoctlDictionaryFields request(device_.handle, true, DICTIONARY_CONTROLLER, 10);
        request.SetAutoVerify(true);
        Error error = request.Invoke();
        EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()),
                  c.expected == 0 ? static_cast<DWORD>(Error::ERROR_NO_ERROR) : c.expected);
        // IsPerformed depends on the verdict on the reply, not merely on the driver having
        // answered.
        EXPECT_EQ(request.IsPerformed(), c.expected == 0);
    }
}

TEST_F(DictionaryRequestTest, SupportedDictionariesReportTheMaskAndFieldCountOfEachInterface) {
    CIoctlSupportedDictionaries raid(device_.handle, true);
    CIoctlSupportedDictionaries miniport(device_.handle, false);
    ASSERT_FALSE(Error::IsError(raid.Invoke()));
    ASSERT_FALSE(Error::IsError(miniport.Invoke()));
    // The masks differ by interface: bit 2 is set for the miniport and absent for the RAID port.
    EXPECT_EQ(raid.GetSupportedMask(), 1u | 4u | 8u);
    EXPECT_EQ(raid.GetMaxFieldCount(), 13u);
    EXPECT_EQ(miniport.GetSupportedMask(), 1u | 2u | 4u | 8u);
    EXPECT_EQ(miniport.GetMaxFieldCount(), 4u);
    // The accessor returns a pointer into the output buffer, not a copy, so it is valid no longer
    // than that buffer.
    EXPECT_EQ(raid.GetSupportedDictionaries(), raid.GetOutBuffer());
}

TEST_F(DictionaryRequestTest, FieldsValuesAndDescriptorsOfTheControllerDictionary) {
    // 13 is how many descriptors the request allows for, equal to the largest field count reported
    // for this interface. The controller dictionary uses 9 of them.
    CIoctlDictionaryFields fields(device_.handle, true, DICTIONARY_CONTROLLER, 13);
    fields.SetAutoVerify(true);
    ASSERT_FALSE(Error::IsError(fields.Invoke()));
    ASSERT_EQ(fields.GetFieldCount(), 9u);
    EXPECT_EQ(fields.GetInstanceCount(), 1u);
    const DictionaryFieldDescriptor* descriptors = fields.GetDictionaryFieldsDataBuffer();
    DWORD valueBytes = 0;
    for (DWORD index = 0; index < 9; ++index) {
        EXPECT_EQ(descriptors[index].fieldId,
                  DictionaryFieldTable::ControllerRows()[index < 4 ? index : index + 1].fieldId);
        valueBytes += DictionaryFieldTable::ValueSize(descriptors[index].sizeCode);
    }
    // The sum is 715 bytes. The values request needs it because its buffer size is computed from
    // the value bytes as well as the field count.
    EXPECT_EQ(valueBytes, 64u * 3 + 512 + 1 + 1 + 4 + 4 + 1);

    CIoctlDictionaryValues values(device_.handle, true, DICTIONARY_CONTROLLER, 1, 9, valueBytes);
    values.SetAutoVerify(true);
    // The descriptors from the reply are passed on unchanged, so the values come back in the same
    // field order.
    values.setDictionaryFields(descriptors);
    ASSERT_FALSE(Error::IsError(values.Invoke()));
    EXPECT_EQ(values.GetInstanceCount(), 1u);
    // 48 fixed bytes plus nine descriptors of 8 bytes give 120.
    EXPECT_EQ(values.GetValuesOffset(), 48u + 72u);
    const BYTE* record = values.GetValues();
    EXPECT_EQ(record, values.GetOutBuffer() + 120);
    // The first value: the PCI configuration, vendor and device first.
    EXPECT_EQ(Platform::ReadLe32(record), 0x434F0000u);
    // Each value in a record is preceded by 8 bytes that begin with its field id, so the first
    // value starts at offset 8.
    EXPECT_EQ(Platform::ReadLe16(record + 8), 0x1F5Au);
    EXPECT_EQ(Platform::ReadLe16(record + 10), 0x5A22u);
}

TEST_F(DictionaryRequestTest, AccessorsVerifyEveryTimeAndTheDescriptorCopyIsMadeOnce) {
    CIoctlDictionaryFields fields(device_.handle, true, DICTIONARY_CONTROLLER, 13);
    fields.SetAutoVerify(true);
    ASSERT_FALSE(Error::IsError(fields.Invoke()));
    const DictionaryFieldDescriptor* copy = fields.GetDictionaryFieldsDataBuffer();
    EXPECT_EQ(fields.GetDictionaryFieldsDataBuffer(), copy);

    // Another thread holds the request: a verified request's accessor still locks.
    std::thread holder([&] { fields.Lock(); });
    // The thread ends without unlocking, so after the join the lock is certain to be taken and the
    // accessor cannot win a race for it.
    holder.join();
    std::size_t sleepsBefore = TestSupport::Clock().SleepCount();
    try {
        fields.GetDictionaryFields();
        FAIL() << "the accessor did not lock";
    } catch (const CConsolidatedError& error) {
        EXPECT_EQ(error.GetErrorCode(), Error::IOCTL_ERROR_LOCK_TIMEOUT);
        EXPECT_EQ(error.ErrorMessageText(), "CIoctlDictionaryFields::GetDictionaryFields");
    }
    // The accessor gives up after 100 sleeps. The count is taken as a difference because the
    // clock's total may already include earlier sleeps.
    EXPECT_EQ(TestSupport::Clock().SleepCount() - sleepsBefore, 100u);
    // Once the descriptor copy exists it is returned even though the lock is still taken, and it
    // is the same pointer as before.
    EXPECT_EQ(fields.GetDictionaryFieldsDataBuffer(), copy);
}

TEST_F(DictionaryRequestTest, AnAccessorThrowsWhenTheReplyFailsItsCheck) {
    Sim::Fault fault;
    fault.kind = Sim::DictionaryKind::RaidSupported;
    fault.alterReply = [](std::uint8_t* out, DWORD, Sim::IoReply&) { Platform::WriteLe32(out + 20, 5); };
    device_.machine.InjectFault(fault);
    CIoctlSupportedDictionaries request(device_.handle, true);
    // Automatic verification is off, so Invoke succeeds although the reply carries return code 5;
    // the accessor is the first to report it.
    ASSERT_FALSE(Error::IsError(request.Invoke()));
    // The second call shows that a failed check is not remembered as done: the accessor verifies
    // again and throws again.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        try {
            request.GetSupportedDictionaries();
            FAIL() << "no error thrown";
        } catch (const CConsolidatedError& error) {
            EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_SRB_RETURN_CODE);
        }
    }
}

TEST_F(DictionaryRequestTest, AFieldsRequestForMoreDescriptorsThanItsBufferHoldsIsNotSent) {
    // 123 descriptors need 44 + 8 x 123 = 1028 bytes, 4 more than the fixed 1024-byte buffer; 122
    // would need 1020 and fit.
    CIoctlDictionaryFields request(device_.handle, true, DICTIONARY_CONTROLLER, 123);
    Error error = request.Invoke();
    EXPECT_EQ(error.GetErrorCode(), Error::IOCTL_ERROR_INPUT_BUFFER_SIZE);
    EXPECT_EQ(error.ErrorMessageText(),
              "InBufferSize is too small, must be >= sizeof(DICTIONARY_FIELDS_DATA) "
              "CIoctlDictionaryFields::_realFormatInputBuffer");
    EXPECT_NE(error.DebugInformationText().find("InBufferSize = 1024"), std::string::npos);
    EXPECT_NE(error.DebugInformationText().find(", sizeof(DICTIONARY_FIELDS_DATA)= 44"), std::string::npos);
    // The size is checked while the input is being formatted, so the driver never sees the
    // request.
    EXPECT_EQ(device_.machine.Log().size(), 0u);
}

TEST_F(DictionaryRequestTest, ADescriptorCopyReplacesTheEarlierOne) {
    const DictionaryFieldDescriptor first[] = {{0x434F0004, 0}};
    const DictionaryFieldDescriptor second[] = {{0x434F0009, 0}};
    CIoctlDictionaryValues request(device_.handle, true, DICTIONARY_CONTROLLER, 1, 1, 1);
    request.setDictionaryFields(first);
    // The later call wins; the input must carry the second descriptor and nothing of the first.
    request.setDictionaryFields(second);
    request.SetAutoVerify(true);
    ASSERT_FALSE(Error::IsError(request.Invoke()));
    // The first descriptor starts at offset 48 of the input, and its first word is the field id.
    EXPECT_EQ(le32(device_.machine.Log().at(0).input, 48), 0x434F0009u);
    EXPECT_EQ(request.GetValues()[8], 2u); // the pre-boot driver type
}

} // namespace
