/*
 * Exercises the fetch of a controller's dictionary values over its RAID port and, unless the
 * buffer is raid-only, its miniport. Fill gets the values of an interface through GetData, which
 * relies on supported and fields requests kept in a cache shared between buffers and sends the
 * values request to the device itself. The cache outlives a buffer, so a test that needs fresh
 * replies finalizes it first. PointToInstance then finds one instance's records in the filled
 * buffers.
 */
#include "DictionaryTestMachine.h"

#include "ioctl/CIoctl.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "model/CDictionaryBuffer.h"
#include "model/CDictionaryController.h"
#include "model/CDictionarySingleton.h"
#include "platform/ByteOrder.h"
#include "sim/Faults.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

using Error = CConsolidatedError;
namespace Kind = Sim::DictionaryKind;
namespace Wire = Sim::DictionaryWire;

// The controller dictionary of the RAID port: nine fields of 715 value bytes.
constexpr DWORD RAID_FIELDS = 9;
// Three fields of 64 bytes, one of 512 and five small ones make 192 + 512 + 11 = 715.
constexpr DWORD RAID_VALUE_BYTES = 3 * 64 + 512 + 1 + 1 + 4 + 4 + 1;
// In the values each field has eight bytes in front, its key and its type, so one instance takes
// 715 + 72 = 787 bytes.
constexpr DWORD RAID_RECORD = RAID_VALUE_BYTES + 8 * RAID_FIELDS;
constexpr DWORD FIELDS_INSTANCE_COUNT = 32; // in the fields reply

// What GetData fills.
struct BufferFields {
    DWORD fieldCount = 0;
    DWORD valueByteTotal = 0;
    DWORD instanceCount = 0;
    WipedBuffer values;
};

TEST_F(DictionaryModelTest, FillKeepsTheValuesOfEachInterface) {
    CDictionaryBuffer buffer(firstHandle_);
    EXPECT_EQ(buffer.RaidPort().fieldCount, RAID_FIELDS);
    EXPECT_EQ(buffer.Miniport().fieldCount, 1u);
    EXPECT_EQ(buffer.GetDictionaryId(), 1u);
    EXPECT_EQ(buffer.GetRaidOnly(), 1u);
    // A new buffer is raid-only. Without this call the miniport would not be asked and its values
    // would stay empty.
    buffer.SetRaidOnly(false);
    Error error;
    buffer.Fill(error);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    EXPECT_EQ(buffer.RaidPort().valueByteTotal, RAID_VALUE_BYTES);
    EXPECT_EQ(buffer.RaidPort().instanceCount, 1u);
    EXPECT_EQ(buffer.RaidPort().values.Size(), RAID_RECORD);
    EXPECT_EQ(buffer.Miniport().valueByteTotal, 4u);
    EXPECT_EQ(buffer.Miniport().values.Size(), 12u);
    // The first value record: CO0 with its 64 bytes of PCI configuration.
    const BYTE* values = buffer.RaidPort().values.Data();
    EXPECT_EQ(Platform::ReadLe32(values), Wire::Controller(0));
    EXPECT_EQ(Platform::ReadLe32(values + 4), Wire::BYTES64);
    // The value starts behind the eight bytes of key and type, and PCI configuration space begins
    // with the vendor id in little-endian order.
    EXPECT_EQ(Platform::ReadLe16(values + 8), 0x1F5Au);
}

TEST_F(DictionaryModelTest, AnInterfaceWithoutTheDictionaryGivesAnEmptyBuffer) {
    // The dictionary is removed before the cache is filled. Its absence is no error: no values
    // request goes out, and the controller type reads as 0xFF.
    dictionaries(first_).raidPort.Remove(Wire::CONTROLLER);
    CDictionaryBuffer buffer(firstHandle_);
    Error error;
    buffer.Fill(error);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    EXPECT_TRUE(buffer.RaidPort().values.Empty());
    EXPECT_EQ(machine_.CountOf(Kind::RaidValues), 0u);
    CDictionaryController dictionary;
    dictionary.Invoke(error, buffer);
    EXPECT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    EXPECT_EQ(dictionary.GetControllerType(), 0xFFu);
    // The size starts at 1 so that the test can see the call set it to 0.
    DWORD size = 1;
    EXPECT_EQ(dictionary.GetPciConfiguration(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(DictionaryModelTest, AFailedValuesRequestSaysSo) {
    // The cache is filled by supported and fields requests, so a fault in the values request comes
    // after that and leaves the cache in place for the next buffer.
    machine_.InjectFault(Sim::Faults::Win32Error(Kind::RaidValues, ERROR_GEN_FAILURE));
    CDictionaryBuffer buffer(firstHandle_);
    Error error;
    buffer.Fill(error);
    EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_NE(error.DebugInformationText().find(
                  "Error on invoking DictionaryGetValues IOCTL for fields in CDictionaryBuffer::GetData"),
              std::string::npos);
    EXPECT_TRUE(buffer.RaidPort().values.Empty());
    // The cache itself was filled.
    EXPECT_TRUE(CDictionarySingleton::IsFilled());
}

// A cached request that the fetch needs but the filling did not make.
TEST_F(DictionaryModelTest, AFetchWithoutItsCachedRequestFails) {
    Error error;
    CDictionaryBuffer(firstHandle_).Fill(error); // raid-only: the miniport is not asked
    ASSERT_TRUE(CDictionarySingleton::IsFilled());
    // The cache is already filled and is not extended for a buffer that wants more. The miniport
    // requests left out by the raid-only filling are therefore missing here.
    CDictionaryBuffer both(secondHandle_);
    both.SetRaidOnly(false);
    both.Fill(error);
    EXPECT_EQ(error.GetErrorCode(), Error::IOCTL_ERROR_CALL_FAILED);
    EXPECT_EQ(error.DebugInformationText(), "CDictionarySingleton instance returned null getting supported "
                                            "Raidport dictionaries in CDictionaryBuffer::GetData");

    // A dictionary the interface supports but the cache has no fields request for.
    Sim::SimDictionary other;
    other.id = 16;
    other.AddField(Wire::Controller(0), Wire::U32);
    dictionaries(first_).raidPort.dictionaries.push_back(other);
    // Finalizing makes the supported reply be read anew, now with dictionary 16 in it. GetData is
    // called directly because Fill would ask for the buffer's own dictionary, 1.
    CDictionarySingleton::Finalize();
    CDictionaryBuffer buffer(firstHandle_);
    BufferFields fetched;
    Error unknown;
    buffer.GetData(unknown, firstHandle_, 16, true, fetched.fieldCount, fetched.valueByteTotal,
                   fetched.instanceCount, fetched.values, true);
    EXPECT_EQ(unknown.GetErrorCode(), Error::IOCTL_ERROR_CALL_FAILED);
    EXPECT_EQ(
        unknown.DebugInformationText(),
        "CDictionarySingleton instance returned null getting Raidport fields in CDictionaryBuffer::GetData");
}

// Request buffers are taken through a hook that keeps the largest size asked for.
std::atomic<std::size_t> largestRequestBuffer{0};
void* recordingAllocate(std::size_t size) {
    std::size_t seen = largestRequestBuffer.load();
    // A failed exchange loads the current maximum into seen, so the loop ends once size is stored
    // or another thread has stored one at least as large. With 500 held, a request for 300 changes
    // nothing.
    while (size > seen && !largestRequestBuffer.compare_exchange_weak(seen, size)) {
    }
    return std::malloc(size);
}

// A fields reply claiming millions of instances would make the values request
// gigabytes large; beyond the ceiling it is refused before anything is built.
TEST_F(DictionaryModelTest, AValuesRequestBeyondTheCeilingIsRefusedUnbuilt) {
    DWORD largest = 0;
    while (DictionaryValuesData::BufferSize(largest + 1, RAID_FIELDS, RAID_VALUE_BYTES) <=
           DictionaryValuesData::MAX_REQUEST_SIZE) {
        ++largest;
    }
    // The last two cases lie on either side of the limit found above. At 787 bytes an instance,
    // 8000000 instances need about 6.3 billion bytes, more than 32 bits can count, so a size that
    // wrapped round would show as well.
    const struct {
        DWORD instances;
        bool refused;
    } cases[] = {{8000000, true}, {0xFFFFFFFF, true}, {largest + 1, true}, {largest, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instances);
        CDictionarySingleton::Finalize();
        machine_.ClearFaults();
        std::size_t valuesBefore = machine_.CountOf(Kind::RaidValues);
        // Call numbers count from the machine's start.
        machine_.InjectFault(
            Sim::Faults::Patch32(Kind::RaidFields, FIELDS_INSTANCE_COUNT, c.instances,
                                 static_cast<unsigned>(machine_.CountOf(Kind::RaidFields)) + 1));
        largestRequestBuffer = 0;
        SetRequestBufferMemory({&recordingAllocate, &std::free});
        CDictionaryBuffer buffer(firstHandle_);
        Error error;
        buffer.Fill(error);
        // The hook is shared by all request buffers and is put back before the checks. Both
        // settings release with std::free, so a buffer taken under one may be given back under the
        // other.
        SetRequestBufferMemory({&std::malloc, &std::free});
        if (c.refused) {
            EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
            EXPECT_EQ(machine_.CountOf(Kind::RaidValues), valuesBefore);
            EXPECT_LE(largestRequestBuffer.load(), 1024u); // the fields request's buffer
            EXPECT_EQ(buffer.RaidPort().valueByteTotal, 0u);
        } else {
            // The driver answers the one instance it has.
            EXPECT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
            EXPECT_EQ(machine_.CountOf(Kind::RaidValues), valuesBefore + 1);
            EXPECT_LE(largestRequestBuffer.load(), DictionaryValuesData::MAX_REQUEST_SIZE);
            EXPECT_EQ(buffer.GetInstanceCount(), 1u);
        }
    }
}

// PointToInstance over the instances the two interfaces report.
struct InstanceCase {
    const char* name;
    std::size_t raidInstances;
    std::size_t miniportInstances;
    bool raidOnly;
    DWORD index;
    DWORD code; // 0: found
    const char* message;
};

TEST_F(DictionaryModelTest, PointToInstanceKeepsWithinTheInstancesAndTheBuffer) {
    // The smaller of the two counts bounds the index, so that both interfaces have a record for
    // it. With raid-only and two instances, index 2 would start at byte 1574, which is where a
    // buffer of 2 * 787 bytes ends.
    const InstanceCase cases[] = {
        {"first of one", 1, 1, false, 0, 0, nullptr},
        {"past the last of one", 1, 1, false, 1, Error::GENERAL_ERROR_INVALID_VALUE,
         "Index out of bounds. Index 1 is greater than 0-based maximum instances (1)"},
        {"second of two", 2, 2, false, 1, 0, nullptr},
        {"the smaller count bounds", 3, 2, false, 2, Error::GENERAL_ERROR_INVALID_VALUE,
         "Index out of bounds. Index 2 is greater than 0-based maximum instances (2)"},
        // Raid-only: the miniport reports 0 instances, so every index passes the
        // count, and the values buffer bounds it.
        {"raid-only, first", 2, 1, true, 0, 0, nullptr},
        {"raid-only, second", 2, 1, true, 1, 0, nullptr},
        {"raid-only, past the values", 2, 1, true, 2, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, nullptr},
        {"no instances at all", 0, 0, false, 0, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, nullptr},
        {"no instances, any index", 0, 0, true, 5, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, nullptr},
    };
    // These are copies, because the loop overwrites the lists they come from and assign must not
    // be given an element of the list it fills.
    const auto raidInstance0 = raidController(first_).instances.at(0);
    const auto miniportInstance0 = miniportController(first_).instances.at(0);
    for (const InstanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cached fields reply carries the instance count of the case before and has to go.
        CDictionarySingleton::Finalize();
        Sim::SimDictionary& raid = raidController(first_);
        Sim::SimDictionary& miniport = miniportController(first_);
        raid.instances.assign(c.raidInstances, raidInstance0);
        miniport.instances.assign(c.miniportInstances, miniportInstance0);
        CDictionaryBuffer buffer(firstHandle_);
        buffer.SetRaidOnly(c.raidOnly);
        Error fill;
        buffer.Fill(fill);
        ASSERT_TRUE(Error::IsSuccessful(fill)) << fill.ErrorMessageText();

        const BYTE* raidInstance = nullptr;
        const BYTE* miniportInstance = nullptr;
        Error error;
        Error returned =
            CDictionary::PointToInstance(error, buffer, c.index, &raidInstance, &miniportInstance);
        EXPECT_EQ(returned.GetErrorCode(), error.GetErrorCode());
        if (c.code == 0) {
            ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
            // Instances lie one after the other, so index 1 starts at byte 787 of the RAID values
            // and at byte 12 of the miniport's.
            EXPECT_EQ(raidInstance, buffer.RaidPort().values.Data() + c.index * RAID_RECORD);
            EXPECT_EQ(miniportInstance,
                      c.raidOnly ? nullptr : buffer.Miniport().values.Data() + c.index * 12);
            continue;
        }
        EXPECT_EQ(error.GetErrorCode(), c.code);
        if (c.message != nullptr) {
            EXPECT_EQ(error.ErrorMessageText(), c.message);
            EXPECT_EQ(error.DebugInformationText(), "Index out of bounds in CDictionary::PointToInstance");
        }
        // After a refusal the pointer is null, so a caller that overlooks the error has no address
        // beyond the values to read from.
        EXPECT_EQ(raidInstance, nullptr);
    }
}

} // namespace
