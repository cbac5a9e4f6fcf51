/*
 * Checks how CDictionaryController decodes the controller dictionaries of the RAID port and the
 * miniport from a filled CDictionaryBuffer. Data passes from the simulated controller through the
 * shared cache, which keeps the field definitions, and the buffer, which holds the values, to the
 * decoder's getters. The tests bend this path in two places: they edit the published dictionaries,
 * or they patch a single reply. An edited definition is seen only by a cache filled afterwards, so
 * tests that fill more than once call Finalize before each new filling.
 */
#include "DictionaryTestMachine.h"

#include "model/CDictionaryBuffer.h"
#include "model/CDictionaryController.h"
#include "model/CDictionarySingleton.h"
#include "platform/ByteOrder.h"
#include "sim/Faults.h"

#include <cstring>
#include <functional>

namespace {

using Error = CConsolidatedError;
namespace Kind = Sim::DictionaryKind;
namespace Wire = Sim::DictionaryWire;

// Offsets in the RAID port's controller values reply: the values from 120, the
// last field's (CO9) descriptor at 898.
constexpr DWORD FIELDS_FIELD_COUNT = 40;
// The size code lies four bytes into that descriptor: 898 + 4 = 902.
constexpr DWORD LAST_SIZE_CODE = 902;

class ControllerDictionaryTest : public DictionaryModelTest {
protected:
    // Fills a buffer of the first controller and decodes it; both ask the miniport too.
    Error decode(CDictionaryController& dictionary) {
        // Both need the switch: the buffer to request the miniport's values, the decoder to read
        // them.
        buffer_.SetRaidOnly(false);
        dictionary.SetRaidOnly(false);
        Error error;
        buffer_.Fill(error);
        if (Error::IsError(error)) {
            return error;
        }
        return dictionary.Invoke(error, buffer_);
    }

    CDictionaryBuffer buffer_{firstHandle_};
};

// The bytes of a copy that a getter returns with its size.
template <typename Getter> std::vector<BYTE> bytesOf(const CDictionaryController& dictionary, Getter getter) {
    DWORD size = 0;
    const BYTE* data = (dictionary.*getter)(&size);
    return data == nullptr ? std::vector<BYTE>() : std::vector<BYTE>(data, data + size);
}

TEST_F(ControllerDictionaryTest, EveryFieldIsDecoded) {
    CDictionaryController dictionary;
    // 0xFF is the type before any decoding; later tests use it to tell that the field was not
    // decoded.
    EXPECT_EQ(dictionary.GetControllerType(), 0xFFu);
    EXPECT_EQ(dictionary.GetRaidOnly(), 1u);
    EXPECT_EQ(dictionary.GetInstanceIndex(), 0u);
    Error error = decode(dictionary);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    std::vector<BYTE> pci = bytesOf(dictionary, &CDictionaryController::GetPciConfiguration);
    EXPECT_EQ(pci, std::vector<BYTE>(first_.model->pciConfig.begin(), first_.model->pciConfig.begin() + 64));
    std::vector<BYTE> driver = bytesOf(dictionary, &CDictionaryController::GetDriverVersion);
    auto record = first_.model->driverVersion.Bytes();
    std::vector<BYTE> expected(record.begin(), record.end());
    // The record has 38 bytes and the published value 64, so 26 zero bytes follow it.
    expected.resize(64, 0);
    EXPECT_EQ(driver, expected);
    std::vector<BYTE> orom = bytesOf(dictionary, &CDictionaryController::GetOromVersion);
    record = first_.model->optionRomVersion->Bytes();
    expected.assign(record.begin(), record.end());
    expected.resize(64, 0);
    EXPECT_EQ(orom, expected);
    ASSERT_NE(dictionary.GetDriverVersionRecord(), nullptr);
    // The word at offset 6 is 15 in the driver's record and 14 in the option ROM's, which would
    // expose a mix-up of the two.
    EXPECT_EQ(Platform::ReadLe16(dictionary.GetDriverVersionRecord() + 6), 15u);
    ASSERT_NE(dictionary.GetOromVersionRecord(), nullptr);
    EXPECT_EQ(Platform::ReadLe16(dictionary.GetOromVersionRecord() + 6), 14u);

    EXPECT_EQ(dictionary.GetControllerType(), 2u);
    EXPECT_EQ(dictionary.GetHardwareXor(), 1u);
    EXPECT_EQ(dictionary.GetPrebootDriverType(), 2u);
    EXPECT_EQ(dictionary.GetMaxPhysPerPort(), 4u);
}

// Buffer and decoder both keep their RAID-only default. The phys-per-port count is the one value
// checked here that comes from the miniport's dictionary, so it stays 0.
TEST_F(ControllerDictionaryTest, RaidOnlyLeavesTheMiniportFieldAlone) {
    CDictionaryController dictionary;
    Error error;
    buffer_.Fill(error);
    dictionary.Invoke(error, buffer_);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    EXPECT_EQ(dictionary.GetControllerType(), 2u);
    EXPECT_EQ(dictionary.GetMaxPhysPerPort(), 0u);
    EXPECT_EQ(machine_.CountOf(Kind::MiniportValues), 0u);
}

// A field of the wrong size fails the decoding, and the fields after it are still decoded.
struct SizeCase {
    const char* name;
    bool miniport;
    std::uint32_t field;
    std::uint32_t sizeCode;
    const char* debug;
};

TEST_F(ControllerDictionaryTest, AFieldOfTheWrongSizeIsReportedAndTheRestDecoded) {
    const SizeCase cases[] = {
        {"controller type", false, Wire::Controller(4), Wire::U32,
         "Invalid FieldSize for CONTROLLER_TYPE in CDictionaryController::Invoke"},
        {"hardware XOR", false, Wire::Controller(6), Wire::U8,
         "Invalid FieldSize for CONTROLLER_HW_XOR in CDictionaryController::Invoke"},
        {"pre-boot driver type", false, Wire::Controller(9), Wire::U16,
         "Invalid FieldSize for CONTROLLER_PREBOOT_DRIVER_TYPE in CDictionaryController::Invoke"},
        {"phys per port", true, Wire::Controller(3), Wire::U64,
         "Invalid FieldSize for CONTROLLER_MAX_PHYS_PER_PORT in CDictionaryController::Invoke"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache would otherwise keep the field sizes of the previous pass, and the redefined
        // one would not be read.
        CDictionarySingleton::Finalize();
        Sim::ControllerDictionaries saved = dictionaries(first_);
        (c.miniport ? miniportController(first_) : raidController(first_)).Redefine(c.field, c.sizeCode);
        CDictionaryController dictionary;
        Error error = decode(dictionary);
        EXPECT_EQ(error.GetErrorCode(), Error::GENERAL_ERROR_INVALID_VALUE);
        EXPECT_EQ(error.ErrorMessageText(), "Invalid Field Size");
        EXPECT_EQ(error.DebugInformationText(), c.debug);
        // The others are there.
        EXPECT_EQ(dictionary.GetControllerType(), c.field == Wire::Controller(4) ? 0xFFu : 2u);
        // Only the altered field keeps its initial value. In the hardware XOR case that means type
        // 2, XOR 0, pre-boot type 2 and 4 phys per port.
        EXPECT_EQ(dictionary.GetHardwareXor(), c.field == Wire::Controller(6) ? 0u : 1u);
        EXPECT_EQ(dictionary.GetPrebootDriverType(), c.field == Wire::Controller(9) ? 0u : 2u);
        EXPECT_EQ(dictionary.GetMaxPhysPerPort(), c.miniport ? 0u : 4u);
        EXPECT_NE(dictionary.GetDriverVersionRecord(), nullptr);
        dictionaries(first_) = saved;
    }
}

TEST_F(ControllerDictionaryTest, AMissingFieldLeavesItsInitialValue) {
    // These fields are read from the RAID port's dictionary. Unlike a wrong size, an absent field
    // is no error: with number 4 removed, decoding succeeds and the type stays 0xFF.
    for (std::uint32_t number : {0u, 1u, 2u, 4u, 6u, 9u}) {
        SCOPED_TRACE(number);
        CDictionarySingleton::Finalize();
        Sim::ControllerDictionaries saved = dictionaries(first_);
        raidController(first_).RemoveField(Wire::Controller(number));
        CDictionaryController dictionary;
        Error error = decode(dictionary);
        ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
        DWORD size = 0;
        EXPECT_EQ(dictionary.GetPciConfiguration(&size) == nullptr, number == 0);
        EXPECT_EQ(dictionary.GetOromVersionRecord() == nullptr, number == 1);
        EXPECT_EQ(dictionary.GetDriverVersionRecord() == nullptr, number == 2);
        EXPECT_EQ(dictionary.GetControllerType(), number == 4 ? 0xFFu : 2u);
        EXPECT_EQ(dictionary.GetHardwareXor(), number == 6 ? 0u : 1u);
        EXPECT_EQ(dictionary.GetPrebootDriverType(), number == 9 ? 0u : 2u);
        dictionaries(first_) = saved;
    }
}

// A version buffer shorter than the 38-byte record gives no record to copy.
TEST_F(ControllerDictionaryTest, AShortVersionBufferGivesNoRecord) {
    // Sizes on both sides of the 38-byte limit: 32, 8 and 0 bytes are too few for a record, 128
    // are enough. Both version fields get the same code.
    const struct {
        std::uint32_t sizeCode;
        DWORD bytes;
        bool record;
    } cases[] = {{Wire::BYTES32, 32, false}, {Wire::U64, 8, false}, {12, 0, false}, {11, 128, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeCode);
        CDictionarySingleton::Finalize();
        Sim::ControllerDictionaries saved = dictionaries(first_);
        raidController(first_).Redefine(Wire::Controller(2), c.sizeCode);
        raidController(first_).Redefine(Wire::Controller(1), c.sizeCode);
        CDictionaryController dictionary;
        Error error = decode(dictionary);
        ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
        // No case has 99 bytes, so the check below proves that the getter writes the size, even
        // when it is 0. A value of 0 bytes still gives a non-null pointer.
        DWORD size = 99;
        EXPECT_NE(dictionary.GetDriverVersion(&size), nullptr);
        EXPECT_EQ(size, c.bytes);
        EXPECT_EQ(dictionary.GetDriverVersionRecord() != nullptr, c.record);
        EXPECT_EQ(dictionary.GetOromVersionRecord() != nullptr, c.record);
        dictionaries(first_) = saved;
    }
}

// A supported dictionary that yields no instance means the driver is busy.
TEST_F(ControllerDictionaryTest, ASupportedDictionaryWithoutAnInstanceIsABusyDriver) {
    // A field count of 0 in the first fields reply of a filling empties the controller's
    // dictionary, as the controller's fields are requested first. One empty interface is enough
    // for the busy error.
    const std::string kinds[] = {Kind::RaidFields, Kind::MiniportFields};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        CDictionarySingleton::Finalize();
        machine_.ClearFaults();
        // Call numbers count from the machine's start.
        machine_.InjectFault(Sim::Faults::Patch32(kind, FIELDS_FIELD_COUNT, 0,
                                                  static_cast<unsigned>(machine_.CountOf(kind)) + 1));
        CDictionaryController dictionary;
        Error error = decode(dictionary);
        EXPECT_EQ(error.GetErrorCode(), Error::GENERAL_ERROR_DRIVER_BUSY);
        EXPECT_TRUE(Error::IsBusy(error));
        EXPECT_EQ(error.ErrorMessageText(), "Driver busy on Controller Dictionary Invoke");
        // When only the miniport's dictionary is empty, the RAID port's is intact, yet its
        // controller type is not decoded either: the busy check comes before the decoding.
        EXPECT_EQ(dictionary.GetControllerType(), 0xFFu);
    }
}

// A values reply whose descriptor claims a larger value than was asked for would
// lead the decoding past the values: it is refused.
TEST_F(ControllerDictionaryTest, AValueThatLeadsOutsideTheBufferIsRefused) {
    // Patches the first values reply, the RAID port's. The cached field definition keeps its real
    // size; only the descriptor in the reply claims 512 bytes.
    machine_.InjectFault(Sim::Faults::Patch32(Kind::RaidValues, LAST_SIZE_CODE, Wire::BYTES512, 1));
    CDictionaryController dictionary;
    Error error = decode(dictionary);
    EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(error.DebugInformationText(),
              "Field outside the values buffer in CDictionaryController::Invoke");
    // What came before the field is decoded.
    EXPECT_EQ(dictionary.GetControllerType(), 2u);
    // Field 9 is the refused one. Its bounds are checked before its size: 512 bytes would also be
    // a wrong size for this number, but the error is the unexpected response, not the invalid
    // field size.
    EXPECT_EQ(dictionary.GetPrebootDriverType(), 0u);
}

TEST_F(ControllerDictionaryTest, AnInstanceOutsideTheValuesIsRefusedNotTakenForBusy) {
    // Only the instances go; the fields stay published. The dictionary therefore does not count as
    // busy, and the failure arises from where the instance would lie.
    raidController(first_).instances.clear();
    miniportController(first_).instances.clear();
    CDictionaryController dictionary;
    Error error = decode(dictionary);
    EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(error.ErrorMessageText(), "Dictionary instance lies outside the values buffer");
}

TEST_F(ControllerDictionaryTest, DecodingTwiceReplacesTheCopies) {
    CDictionaryController dictionary;
    ASSERT_TRUE(Error::IsSuccessful(decode(dictionary)));
    // The second buffer has a longer PCI configuration: it is copied whole, not into the old copy.
    CDictionarySingleton::Finalize();
    // Code 11 gives 128 bytes, against the 64 of the first decoding.
    raidController(first_).Redefine(Wire::Controller(0), 11);
    CDictionaryBuffer longer(firstHandle_);
    Error error;
    longer.Fill(error);
    // decode() switched the decoder's RAID-only mode off, while longer was filled with the
    // default; the decoding still has to succeed without miniport values.
    dictionary.Invoke(error, longer);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    DWORD size = 0;
    EXPECT_NE(dictionary.GetPciConfiguration(&size), nullptr);
    EXPECT_EQ(size, 128u);
}

} // namespace
