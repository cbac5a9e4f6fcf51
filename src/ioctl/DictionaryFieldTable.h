// Driver dictionaries: dictionary identifiers, field identifiers, size codes,
// the 8-byte field descriptor and the static tables of known fields.
#pragma once

#include <cstddef>
#include <cstdint>

// Dictionary identifiers; also the bits of a supported-dictionaries mask.
enum DictionaryId : std::uint32_t {
    DICTIONARY_CONTROLLER = 1,
    DICTIONARY_PORT = 2,
    DICTIONARY_PHY = 4,
    DICTIONARY_END_DEVICE = 8,
};

// Interfaces of a field-table row (a mask).
enum DictionaryInterface : std::uint32_t {
    DICTIONARY_INTERFACE_RAID_PORT = 1,
    DICTIONARY_INTERFACE_MINIPORT = 2,
    DICTIONARY_INTERFACE_BOTH = 3,
};

// A field identifier: two letters in the high 16 bits, the field number below.
namespace DictionaryFields {

constexpr std::uint32_t CONTROLLER_PREFIX = 0x434F0000u; // 'CO'
constexpr std::uint32_t PORT_PREFIX = 0x504F0000u;       // 'PO'
constexpr std::uint32_t PHY_PREFIX = 0x50480000u;        // 'PH'
constexpr std::uint32_t END_DEVICE_PREFIX = 0x45440000u; // 'ED'
constexpr std::uint32_t PREFIX_MASK = 0xFFFF0000u;

constexpr std::uint32_t Controller(std::uint32_t n) {
    return CONTROLLER_PREFIX | n;
}
constexpr std::uint32_t Port(std::uint32_t n) {
    return PORT_PREFIX | n;
}
constexpr std::uint32_t Phy(std::uint32_t n) {
    return PHY_PREFIX | n;
}
constexpr std::uint32_t EndDevice(std::uint32_t n) {
    return END_DEVICE_PREFIX | n;
}
constexpr std::uint32_t Number(std::uint32_t fieldId) {
    return fieldId & 0xFFFFu;
}

constexpr std::uint32_t PCI_CONFIGURATION = Controller(0);
constexpr std::uint32_t OROM_VERSION = Controller(1);
constexpr std::uint32_t DRIVER_VERSION = Controller(2);
constexpr std::uint32_t CONTROLLER_MAX_PHYS_PER_PORT = Controller(3);
constexpr std::uint32_t CONTROLLER_TYPE = Controller(4);
constexpr std::uint32_t BUILD_TYPE = Controller(5);
constexpr std::uint32_t CONTROLLER_HW_XOR = Controller(6);
constexpr std::uint32_t FUA_ENABLE = Controller(7);
constexpr std::uint32_t OEM_TABLE = Controller(8);
constexpr std::uint32_t CONTROLLER_PREBOOT_DRIVER_TYPE = Controller(9);

constexpr std::uint32_t PORT_ID = Port(0);
constexpr std::uint32_t SAS_ADDRESS = Port(1);
constexpr std::uint32_t PORT_PHY_MASK = Port(2);

constexpr std::uint32_t END_DEVICE_PORT_ID = EndDevice(0);
constexpr std::uint32_t END_DEVICE_SERIAL_NUMBER = EndDevice(2);
constexpr std::uint32_t END_DEVICE_LBA_COUNT = EndDevice(6);
constexpr std::uint32_t END_DEVICE_MODEL_NUMBER = EndDevice(9);

constexpr std::uint32_t PHY_INDEX = Phy(0);
constexpr std::uint32_t PHY_PORT_ID = Phy(1);
constexpr std::uint32_t PHY_SPEED = Phy(2);

} // namespace DictionaryFields

// Size codes of the table rows.
enum DictionarySizeCode : std::uint32_t {
    SIZE_CODE_U8 = 0,
    SIZE_CODE_U16 = 1,
    SIZE_CODE_U32 = 2,
    SIZE_CODE_U64 = 3,
    SIZE_CODE_16_BYTES = 8,
    SIZE_CODE_32_BYTES = 9,
    SIZE_CODE_64_BYTES = 10,
    SIZE_CODE_128_BYTES = 11,
    SIZE_CODE_512_BYTES = 13,
};

// Field descriptor as the driver sends it (8 bytes).
struct DictionaryFieldDescriptor {
    std::uint32_t fieldId;
    std::uint32_t sizeCode;
};
static_assert(sizeof(DictionaryFieldDescriptor) == 8, "the driver's descriptor is 8 bytes");

// One row of a static field table.
struct DictionaryFieldTableRow {
    std::uint32_t fieldId;
    std::uint32_t sizeCode;
    std::uint32_t interfaceMask;
};

namespace DictionaryFieldTable {

// Bytes of a value of the size code; 0 for code 12 and codes above 13.
std::uint32_t ValueSize(std::uint32_t sizeCode);

// The controller table, in table order.
std::size_t ControllerRowCount();
const DictionaryFieldTableRow* ControllerRows();
// Number of controller rows whose interface mask has the bit.
std::uint32_t ControllerFieldCount(std::uint32_t interfaceBit);

// The other tables (the library carries them; nothing reads them yet).
std::size_t PortRowCount();
const DictionaryFieldTableRow* PortRows();
std::size_t PhyRowCount();
const DictionaryFieldTableRow* PhyRows();
std::size_t EndDeviceRowCount();
const DictionaryFieldTableRow* EndDeviceRows();

} // namespace DictionaryFieldTable
