#include "LocatorTestMachine.h"

#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "locator/CDeviceLocatorControllerDictionary.h"
#include "locator/CDeviceLocatorDictionaryBuffer.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/ProcessState.h"
#include "sim/Faults.h"
#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <functional>

namespace {

using namespace DeviceLocator;
using Error = CConsolidatedError;
namespace Kind = Sim::DictionaryKind;

// Byte offsets in the controller dictionary's values reply: nine descriptors
// from 48, the values from 120, the last field's descriptor at 898.
constexpr DWORD VALUES_OFFSET_WORD = 40;
// Instance count of the values reply. The fields reply carries a count of its own at offset 32,
// which sizes the values request before it is sent.
constexpr DWORD INSTANCE_COUNT_WORD = 44;
// Four bytes into the last field's 8-byte descriptor at 898. Its value starts at 906 and is one
// byte long, because the whole reply ends at 907.
constexpr DWORD LAST_SIZE_CODE = 902;

// The tests do not close the returned handle, so a check on open handles or on the number of opens
// has to count it in.
HANDLE openDevice(const std::string& path) {
    return createFileAPtr(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// Types 1, 2 and 3 each have a kind, while 0, 4 and 0xFF lie below, just above and far above that
// range. The kind is asked for on an open handle, so neither the table nor a scan is involved.
TEST_F(LocatorTest, TheKindComesFromTheControllerType) {
    struct Case {
        std::uint8_t type;
        DWORD kind;
    };
    const Case cases[] = {{1, DEVICE_KIND_SATA_RAID}, {2, DEVICE_KIND_NVME_RAID}, {3, DEVICE_KIND_HOX},
                          {0, DEVICE_KIND_NONE},      {4, DEVICE_KIND_NONE},      {0xFF, DEVICE_KIND_NONE}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Controllers of earlier cases stay on the same machine, so each case needs an object
        // name, and with it a path, of its own.
        std::string objectName = "\\Device\\RaidPort" + std::to_string(index++);
        Sim::BuiltController built = addByType(objectName, c.type, 0x5B10);
        // Writes the type straight into instance 0 of the dictionary, so that the case does not
        // depend on how the builder turns the facts into field values.
        controllerDictionary(built).SetNumber(0, Sim::DictionaryWire::Controller(4), c.type);
        EXPECT_EQ(GetControllerType(openDevice(built.path)), c.kind);
    }
}

// Reads the other fields after a successful Invoke, which must have kept them together with the
// controller type.
TEST_F(LocatorTest, TheKindTestKeepsTheControllerFields) {
    Sim::BuiltController built = addSata("\\Device\\RaidPort0");
    built.model->driverVersion.major = 15;
    controllerDictionary(built).SetNumber(0, Sim::DictionaryWire::Controller(6), 1);
    CDeviceLocatorControllerDictionary dictionary(openDevice(built.path));
    Error error;
    dictionary.Invoke(error);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    EXPECT_EQ(dictionary.GetControllerType(), 1u);
    EXPECT_EQ(dictionary.GetHardwareXor(), 1u);
    EXPECT_EQ(dictionary.GetPrebootDriverType(), 1u);
    DWORD size = 0;
    const BYTE* pci = dictionary.GetPciConfiguration(&size);
    // The size has to be right before the reads below, which go through the returned pointer
    // without a bound of their own.
    ASSERT_EQ(size, 64u);
    // The two identifiers are little-endian words at offsets 0 and 2, and they are the ones
    // controllerAt and addSata gave the controller: 0x1F5A and the default 0x5A22.
    EXPECT_EQ(Platform::ReadLe16(pci), 0x1F5Au);
    EXPECT_EQ(Platform::ReadLe16(pci + 2), 0x5A22u);
    ASSERT_NE(dictionary.GetDriverVersion(&size), nullptr);
    EXPECT_EQ(size, 64u);
    EXPECT_NE(dictionary.GetOromVersion(&size), nullptr);
    // Every request went to the RAID port interface, in order.
    std::vector<std::string> kinds;
    for (const Sim::LoggedRequest& request : machine_.Log()) {
        kinds.push_back(request.kind);
    }
    // Comparing the whole list also shows that no request was repeated: one of each, and the
    // fields reply came before the values request that is built from it.
    EXPECT_EQ(kinds, (std::vector<std::string>{Kind::RaidSupported, Kind::RaidFields, Kind::RaidValues}));
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

// Each case spoils the one controller's dictionary or a reply; the device then
// has kind 0, is not entered and is closed again. A reply that is refused leaves
// no values to read, which the error reports last ("RaidPortInstance is NULL").
struct SpoiltCase {
    const char* name;
    // Gets the machine to inject a fault into a reply, or the RAID port's dictionaries to change
    // what the driver itself answers.
    std::function<void(Sim::SimMachine&, Sim::SimDictionaryInterface&)> spoil;
    // Expected both in the error passed to Invoke and in the one it returns.
    DWORD code;
    const char* message; // a part of the error's message
    // Tells failures found before the values request from those found in its reply. Wrong field
    // sizes belong to the second group, as they are noticed while the values are walked.
    bool valuesSent;
    const char* debug; // a debug line of the error ("" when none is checked)
};

TEST_F(LocatorTest, ASpoiltControllerDictionaryGivesKindZero) {
    using Sim::Faults::Patch32;
    const SpoiltCase cases[] = {
        {"supported dictionaries fail",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             m.InjectFault(Sim::Faults::Win32Error(Kind::RaidSupported, ERROR_GEN_FAILURE));
         },
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, "Could not get Raidport supported dictionaries", false,
         "Could not get Raidport supported dictionaries in CDeviceLocatorControllerDictionary::Invoke"},
        {"controller dictionary not supported",
         [](Sim::SimMachine&, Sim::SimDictionaryInterface& raid) { raid.Remove(1); },
         Error::GENERAL_ERROR_INVALID_VALUE, "Controller dictionary not supported", false, ""},
        {"fields fail",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // The failure is a return code of the driver here, not a failed call as in the first
             // case.
             m.InjectFault(Sim::Faults::ReturnCode(Kind::RaidFields, 9));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "Could not get raidport dictionary fields", false,
         "Could not get raidport dictionary fields for controller in "
         "CDeviceLocatorControllerDictionary::Invoke"},
        {"CONTROLLER_TYPE of 4 bytes",
         [](Sim::SimMachine&, Sim::SimDictionaryInterface& raid) {
             // The second argument is a size code: 2 makes the field 4 bytes long and 0, used in
             // the next case, makes it 1 byte long.
             raid.Find(1)->Redefine(Sim::DictionaryWire::Controller(4), 2);
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "Invalid Field Size", true,
         "Invalid FieldSize for CONTROLLER_TYPE in CDeviceLocatorControllerDictionary::Invoke"},
        {"CONTROLLER_HW_XOR of 1 byte",
         [](Sim::SimMachine&, Sim::SimDictionaryInterface& raid) {
             raid.Find(1)->Redefine(Sim::DictionaryWire::Controller(6), 0);
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "Invalid Field Size", true,
         "Invalid FieldSize for CONTROLLER_HW_XOR in CDeviceLocatorControllerDictionary::Invoke"},
        {"CONTROLLER_PREBOOT_DRIVER_TYPE of 4 bytes",
         [](Sim::SimMachine&, Sim::SimDictionaryInterface& raid) {
             raid.Find(1)->Redefine(Sim::DictionaryWire::Controller(9), 2);
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "Invalid Field Size", true,
         "Invalid FieldSize for CONTROLLER_PREBOOT_DRIVER_TYPE in "
         "CDeviceLocatorControllerDictionary::Invoke"},
        {"no field values",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // Offset 40 of the fields reply is its field count. With no fields there are no value
             // bytes, yet one values request is still expected, so the empty result is reported
             // after the exchange.
             m.InjectFault(Patch32(Kind::RaidFields, 40, 0));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "Size of Raidport data cannot be 0", true,
         "Received invalid data size for Raidport data inCDeviceLocatorControllerDictionary::Invoke"},
        {"field count beyond the fields reply",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // The dictionary has nine fields, so descriptors for 200 would run far past the
             // reply. It is refused before a values request can be sized from it.
             m.InjectFault(Patch32(Kind::RaidFields, 40, 200));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "Could not get raidport dictionary fields", false,
         "Could not get raidport dictionary fields for controller in "
         "CDeviceLocatorControllerDictionary::Invoke"},
        {"instance count that overflows the values size",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // One instance takes 787 bytes, so this count asks for about 3.38 x 10^12 bytes, far
             // more than a 32-bit size can hold. Nothing may be sent with a wrapped size.
             m.InjectFault(Patch32(Kind::RaidFields, 32, 0xFFFFFFFF));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "do not fit", false, ""},
        {"values offset not where the request put it",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // The values belong at 48 + 9 x 8 = 120. Offset 64 is inside the buffer but among the
             // descriptors, so a bounds check alone would accept it; the offset has to be compared
             // with the requested one.
             m.InjectFault(Patch32(Kind::RaidValues, VALUES_OFFSET_WORD, 64));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "ValuesOffset", true,
         "Error on invoking DictionaryGetValues IOCTL for fields in CDeviceLocatorDictionaryBuffer::Invoke"},
        {"values offset past the buffer",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // Adding the 787 value bytes to this offset in 32 bits wraps to 531, which looks as
             // if it were inside the 907-byte reply. The case must fail all the same.
             m.InjectFault(Patch32(Kind::RaidValues, VALUES_OFFSET_WORD, 0xFFFFFF00));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "ValuesOffset", true,
         "Error on invoking DictionaryGetValues IOCTL for fields in CDeviceLocatorDictionaryBuffer::Invoke"},
        {"values reply without an instance",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             m.InjectFault(Patch32(Kind::RaidValues, INSTANCE_COUNT_WORD, 0));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "without an instance", true, ""},
        {"more instances than the reply holds",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // Two instances would need 120 + 2 x 787 = 1694 bytes, but the reply has 907.
             m.InjectFault(Patch32(Kind::RaidValues, INSTANCE_COUNT_WORD, 2));
         },
         Error::GENERAL_ERROR_INVALID_VALUE, "InstanceCount", true,
         "Error on invoking DictionaryGetValues IOCTL for fields in CDeviceLocatorDictionaryBuffer::Invoke"},
        {"a value record that runs past the reply",
         [](Sim::SimMachine& m, Sim::SimDictionaryInterface&) {
             // The fault sits in the last descriptor, so the eight fields before it are walked
             // first. The values were accepted and are held, so no later line about missing values
             // replaces the code, unlike in the cases above.
             m.InjectFault(Patch32(Kind::RaidValues, LAST_SIZE_CODE, 13));
         },
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, "passes the reply", true, ""},
    };
    for (const SpoiltCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case without a table from the one before. The test clock is installed after
        // the reset so that it is in place for this case.
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        Sim::SimMachine machine;
        // Makes the local machine the current one in place of the fixture's. It is declared after
        // the machine and is therefore destroyed before it.
        Sim::ScopedMachine scoped(machine);
        Sim::MachineBuilder builder(machine);
        Sim::BuiltController built =
            builder.AddSataRaidController(controllerAt("\\Device\\RaidPort0", 0x5A22));
        // Runs after the controller is built and before its first open, so the very first request
        // already meets the fault.
        c.spoil(machine, built.device->Handler<Sim::DictionaryDriver>()->Dictionaries().raidPort);

        CDeviceLocatorControllerDictionary dictionary(openDevice(built.path));
        Error error;
        Error returned = dictionary.Invoke(error);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(returned.GetErrorCode(), c.code);
        EXPECT_NE(error.ErrorMessageText().find(c.message), std::string::npos) << error.ErrorMessageText();
        EXPECT_NE(error.DebugInformationText().find(c.debug), std::string::npos)
            << error.DebugInformationText();
        // A missing request is checked as strictly as a sent one: a reply that was refused early
        // must not lead to a values request.
        EXPECT_EQ(machine.CountOf(Kind::RaidValues), c.valuesSent ? 1u : 0u);
        EXPECT_EQ(machine.Violations(), std::vector<std::string>{});

        machine.ClearLog();
        // The fault is still in place, so the kind test fails again in both passes of the scan.
        // Clearing the log leaves the open count alone, which is why the 3 below includes the
        // test's own open.
        EXPECT_EQ(Enumerate(), 0);
        EXPECT_EQ(machine.OpenHandles(built.path), 1u); // only the test's own handle
        EXPECT_EQ(machine.OpenCount(built.path), 3u);   // the test's open and one per pass
    }
}

// A failed supported-dictionaries or fields request ends the kind test with the
// test's own code and message; what the request reported stays in the debug text.
TEST_F(LocatorTest, TheKindTestFailsWithItsOwnCodeAndMessage) {
    using Sim::Faults::Patch32;
    struct Case {
        const char* name;
        Sim::Fault fault;
        const char* message;
        const char* cause;
        // A failed fields request leaves no values, which ends the test as always
        // with 0xA0000004 "RaidPortInstance is NULL"; a failed first request returns at once.
        DWORD code;
        const char* lastLine;
    };
    const Case cases[] = {
        {"short supported-dictionaries reply", Sim::Faults::ShortReply(Kind::RaidSupported, 1),
         "Could not get Raidport supported dictionaries", "Short driver response", 0xA0040401u,
         "Could not get Raidport supported dictionaries"},
        {"field count beyond the fields reply", Patch32(Kind::RaidFields, 40, 200),
         "Could not get raidport dictionary fields", "FieldCount", 0xA0000004u, "RaidPortInstance is NULL"},
    };
    int port = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.ClearFaults();
        Sim::BuiltController built = addSata("\\Device\\RaidPort" + std::to_string(port++));
        machine_.InjectFault(c.fault);
        CDeviceLocatorControllerDictionary dictionary(openDevice(built.path));
        Error error;
        dictionary.Invoke(error);
        EXPECT_EQ(error.GetErrorType(), Error::ERROR_TYPE_CODE);
        EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), c.code);
        EXPECT_NE(error.ErrorMessageText().find(c.lastLine), std::string::npos);
        // The message is the test's own, followed at most by the missing values' line.
        EXPECT_EQ(error.ErrorMessageText().find(c.message), 0u) << error.ErrorMessageText();
        EXPECT_EQ(error.ErrorMessageText().find(c.cause), std::string::npos) << error.ErrorMessageText();
        EXPECT_NE(error.DebugInformationText().find(c.cause), std::string::npos)
            << error.DebugInformationText();
    }
}

// The allocation hook is a plain function that gets nothing but a size, so the maximum has to live
// outside the test.
std::atomic<std::size_t> largestRequestBuffer{0};

void* recordingAllocate(std::size_t size) {
    std::size_t seen = largestRequestBuffer.load();
    // A failed exchange reloads the stored maximum into seen, and the loop ends once that is at
    // least size. After 72 and then 907 the maximum is 907, and a later 72 leaves it there.
    while (size > seen && !largestRequestBuffer.compare_exchange_weak(seen, size)) {
    }
    // Comes from malloc because the hook is installed together with std::free as its counterpart.
    return std::malloc(size);
}

// A fields reply whose instance count would make the values request gigabytes
// large is refused (0xA0040401) before any buffer of that size is asked for; a
// request up to the ceiling is still sent. One instance of the controller
// dictionary is 787 bytes, the request 120 bytes more.
TEST_F(LocatorTest, AnInflatedInstanceCountFailsBeforeAnythingIsAllocated) {
    struct Case {
        std::uint32_t instances;
        // The limit lies between the last two cases: 21,317 instances need 16,776,599 bytes and
        // 21,318 need 16,777,386, while 16 MiB is 16,777,216. Five million need 3,935,000,120
        // bytes, which only the ceiling can stop, as no 32-bit overflow occurs.
        bool sent;
    };
    // 787 x 5,000,000 + 120 fits in 32 bits; 787 x 21,317 + 120 is the largest
    // request within 16 MiB.
    const Case cases[] = {{5000000, false}, {21318, false}, {21317, true}};
    Sim::BuiltController built = addSata("\\Device\\RaidPort0");
    HANDLE device = openDevice(built.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instances);
        machine_.ClearFaults();
        machine_.ClearLog();
        machine_.InjectFault(Sim::Faults::Patch32(Kind::RaidFields, 32, c.instances));
        CIoctlDictionaryFields fields(device, true, DICTIONARY_CONTROLLER, 13);
        fields.SetAutoVerify(true);
        // The fields request accepts the inflated count, so the refusal under test has to come
        // from the values buffer.
        ASSERT_TRUE(Error::IsSuccessful(fields.Invoke()));
        // Set to zero after the fields request, so that only what the values buffer asks for is
        // measured.
        largestRequestBuffer = 0;
        RequestBufferMemory previous = SetRequestBufferMemory({&recordingAllocate, &std::free});
        CDeviceLocatorDictionaryBuffer buffer(device);
        Error error;
        buffer.Invoke(error, &fields);
        // Put back before the checks, so the recording ends with the call under test.
        SetRequestBufferMemory(previous);
        EXPECT_EQ(machine_.CountOf(Kind::RaidValues), c.sent ? 1u : 0u);
        EXPECT_LE(largestRequestBuffer.load(), std::size_t{DictionaryValuesData::MAX_REQUEST_SIZE});
        if (c.sent) {
            // The driver has one instance; only its record is kept.
            EXPECT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
            EXPECT_EQ(buffer.GetValuesSize(), 787u);
        } else {
            EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), 0xA0040401u);
            // At most the copy of the nine descriptors.
            EXPECT_LE(largestRequestBuffer.load(), 72u);
            EXPECT_EQ(buffer.GetValues(), nullptr);
        }
    }
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

// The values buffer on its own: a reply that does not bound itself fails with
// 0xA0040401 and leaves no copy. The controller dictionary has nine fields of
// 715 value bytes: one instance is a 907-byte request, values from 120.
TEST_F(LocatorTest, TheValuesBufferTakesOnlyRepliesThatBoundThemselves) {
    using Sim::Faults::Patch32;
    struct Case {
        const char* name;
        // The request whose reply is patched. A fault in the fields reply acts before the values
        // request, one in the values reply after it.
        std::string kind;
        DWORD offset;
        std::uint32_t value;
        // The buffer's own code is seen here. In the full kind test the line about missing values
        // comes after it and replaces it.
        DWORD code;
        std::size_t valuesRequests;
    };
    // The sound case writes the count of 1 that the reply already has, so it takes the same route
    // as the others. Offset 128 would end the values at 915 and 908 lies just past the 907-byte
    // reply. Six million instances need 4,722,000,120 bytes, above the 32-bit limit of
    // 4,294,967,295.
    const Case cases[] = {
        {"sound", Kind::RaidValues, INSTANCE_COUNT_WORD, 1, Error::ERROR_NO_ERROR, 1},
        {"values offset moved", Kind::RaidValues, VALUES_OFFSET_WORD, 128,
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, 1},
        {"values offset past the buffer", Kind::RaidValues, VALUES_OFFSET_WORD, 908,
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, 1},
        {"no instance", Kind::RaidValues, INSTANCE_COUNT_WORD, 0, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, 1},
        {"two instances in room for one", Kind::RaidValues, INSTANCE_COUNT_WORD, 2,
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, 1},
        // (715 + 72) x 6,000,000 + 120 passes 32 bits: nothing is sent.
        {"instances whose values pass 32 bits", Kind::RaidFields, 32, 6000000,
         Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, 0},
    };
    Sim::BuiltController built = addSata("\\Device\\RaidPort0");
    HANDLE device = openDevice(built.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.ClearFaults();
        machine_.ClearLog();
        machine_.InjectFault(Patch32(c.kind, c.offset, c.value));
        CIoctlDictionaryFields fields(device, true, DICTIONARY_CONTROLLER, 13);
        fields.SetAutoVerify(true);
        ASSERT_TRUE(Error::IsSuccessful(fields.Invoke()));
        CDeviceLocatorDictionaryBuffer buffer(device);
        Error error;
        Error returned = buffer.Invoke(error, &fields);
        EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), c.code) << error.ErrorMessageText();
        EXPECT_EQ(static_cast<DWORD>(returned.GetErrorCode()), c.code);
        EXPECT_EQ(machine_.CountOf(Kind::RaidValues), c.valuesRequests);
        if (c.code == Error::ERROR_NO_ERROR) {
            EXPECT_EQ(buffer.GetFieldCount(), 9u);
            EXPECT_EQ(buffer.GetEntryCount(), 1u);
            // Counts value bytes alone. The nine descriptors stored with them add 72, which gives
            // the 787 bytes checked next.
            EXPECT_EQ(buffer.GetValueBytesPerEntry(), 715u);
            ASSERT_EQ(buffer.GetValuesSize(), 907u - 120u);
            // The copy begins at offset 120 of the reply, so its first word belongs to the first
            // field's descriptor and not to a value.
            EXPECT_EQ(Platform::ReadLe32(buffer.GetValues()), 0x434F0000u);
            EXPECT_EQ(machine_.Log().back().input.size(), 907u);
        } else {
            EXPECT_EQ(buffer.GetValues(), nullptr);
        }
    }
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});

    CDeviceLocatorDictionaryBuffer buffer(device);
    Error error;
    // Null fields are refused with an error, under a different code from that of a bad reply.
    buffer.Invoke(error, nullptr);
    EXPECT_EQ(error.GetErrorCode(), Error::GENERAL_ERROR_INVALID_VALUE);
    EXPECT_EQ(error.GetErrorType(), Error::ERROR_TYPE_CODE);
    EXPECT_NE(error.DebugInformationText().find(
                  "Cannot use null CIoctlDictionaryFields in CDeviceLocatorDictionaryBuffer::Invoke"),
              std::string::npos);
}

// Spoils the size of field 4 and gives field 9 the value 3. The walk must report the first and
// still store the second.
TEST_F(LocatorTest, AFailingFieldDoesNotStopTheWalk) {
    Sim::BuiltController built = addSata("\\Device\\RaidPort0");
    controllerDictionary(built).Redefine(Sim::DictionaryWire::Controller(4), 2);
    controllerDictionary(built).SetNumber(0, Sim::DictionaryWire::Controller(9), 3);
    CDeviceLocatorControllerDictionary dictionary(openDevice(built.path));
    Error error;
    dictionary.Invoke(error);
    EXPECT_EQ(error.GetErrorCode(), Error::GENERAL_ERROR_INVALID_VALUE);
    EXPECT_NE(error.DebugInformationText().find(
                  "Invalid FieldSize for CONTROLLER_TYPE in CDeviceLocatorControllerDictionary::Invoke"),
              std::string::npos);
    EXPECT_EQ(dictionary.GetPrebootDriverType(), 3u);
    // One bad field is enough for kind 0, even though the fields after it were read.
    EXPECT_EQ(GetControllerType(openDevice(built.path)), static_cast<DWORD>(DEVICE_KIND_NONE));
}

} // namespace
