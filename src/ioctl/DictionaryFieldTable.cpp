/*
 * Holds the known dictionary fields as constant tables, one per dictionary, and turns size codes
 * into byte counts. Each row ties a field identifier to its size code and to the interfaces that
 * offer it. Callers get a table as a pointer and a row count, and ValueSize lets a reader of
 * driver replies find where one value ends and the next record starts.
 */
#include "DictionaryFieldTable.h"

namespace DictionaryFieldTable {
namespace {

using namespace DictionaryFields;

// Short forms for the interface column; BOTH is RAID | MINI, so its rows match either bit.
constexpr std::uint32_t RAID = DICTIONARY_INTERFACE_RAID_PORT;
constexpr std::uint32_t MINI = DICTIONARY_INTERFACE_MINIPORT;
constexpr std::uint32_t BOTH = DICTIONARY_INTERFACE_BOTH;

// Rows are not in field-number order: OEM_TABLE, number 8, stands fourth. A row has to be found by
// its fieldId and not by using the number as an index.
constexpr DictionaryFieldTableRow controllerRows[] = {
    {PCI_CONFIGURATION, SIZE_CODE_64_BYTES, RAID},
    {OROM_VERSION, SIZE_CODE_64_BYTES, RAID},
    {DRIVER_VERSION, SIZE_CODE_64_BYTES, RAID},
    {OEM_TABLE, SIZE_CODE_512_BYTES, RAID},
    {CONTROLLER_MAX_PHYS_PER_PORT, SIZE_CODE_U32, MINI},
    {CONTROLLER_TYPE, SIZE_CODE_U8, RAID},
    {BUILD_TYPE, SIZE_CODE_U8, RAID},
    {CONTROLLER_HW_XOR, SIZE_CODE_U32, RAID},
    {FUA_ENABLE, SIZE_CODE_U32, RAID},
    {CONTROLLER_PREBOOT_DRIVER_TYPE, SIZE_CODE_U8, RAID},
};

// In this table and the two below, the row index does equal the field number.
constexpr DictionaryFieldTableRow portRows[] = {
    {PORT_ID, SIZE_CODE_U32, MINI},
    {SAS_ADDRESS, SIZE_CODE_U64, MINI},
    {PORT_PHY_MASK, SIZE_CODE_U32, MINI},
};

// Path and target identifiers (4 and 5) are marked for both interfaces, so a count over one
// interface bit must test the mask and not compare it for equality.
constexpr DictionaryFieldTableRow endDeviceRows[] = {
    {EndDevice(0), SIZE_CODE_U32, MINI},      // END_DEVICE_PORT_ID
    {EndDevice(1), SIZE_CODE_U32, RAID},      // END_DEVICE_PERIPHERAL_DEVICE_TYPE
    {EndDevice(2), SIZE_CODE_32_BYTES, RAID}, // END_DEVICE_SERIAL_NUMBER
    {EndDevice(3), SIZE_CODE_U32, RAID},      // END_DEVICE_SERIAL_NUMBER_LENGTH
    {EndDevice(4), SIZE_CODE_U32, BOTH},      // END_DEVICE_PATH_ID
    {EndDevice(5), SIZE_CODE_U32, BOTH},      // END_DEVICE_TARGET_ID
    {EndDevice(6), SIZE_CODE_U64, RAID},      // END_DEVICE_LBA_COUNT
    {EndDevice(7), SIZE_CODE_U32, RAID},      // END_DEVICE_LOGICAL_SECTOR_SIZE
    {EndDevice(8), SIZE_CODE_U32, RAID},      // END_DEVICE_QUEUE_DEPTH
    {EndDevice(9), SIZE_CODE_16_BYTES, RAID}, // END_DEVICE_MODEL_NUMBER
    {EndDevice(10), SIZE_CODE_U32, RAID},     // END_DEVICE_FIRMWARE_VERSION
    {EndDevice(11), SIZE_CODE_U32, MINI},     // END_DEVICE_PROTOCOLS_SUPPORTED
    {EndDevice(12), SIZE_CODE_U32, RAID},     // SMART_CAPABLE
    {EndDevice(13), SIZE_CODE_U32, RAID},     // END_DEVICE_PHYSICAL_SECTOR_SIZE
    {EndDevice(14), SIZE_CODE_U8, RAID},      // END_DEVICE_PRE_BOOT_VISIBLE_FLAG
};

// Number 8 has no known name but keeps its row, so that the rows after it stay at the index of
// their field number.
constexpr DictionaryFieldTableRow phyRows[] = {
    {PHY_INDEX, SIZE_CODE_U32, MINI}, {PHY_PORT_ID, SIZE_CODE_U32, MINI},
    {PHY_SPEED, SIZE_CODE_U16, MINI}, {Phy(3), SIZE_CODE_U32, RAID}, // PHY_INVALID_DWORDS_RECEIVED
    {Phy(4), SIZE_CODE_U32, RAID},                                   // PHY_FRAMES_RECEIVED
    {Phy(5), SIZE_CODE_U32, RAID},                                   // PHY_FRAMES_TRANSMITTED
    {Phy(6), SIZE_CODE_U32, RAID},                                   // PHY_DWORDS_RECEIVED
    {Phy(7), SIZE_CODE_U32, RAID},                                   // PHY_DWORDS_TRANSMITTED
    {Phy(8), SIZE_CODE_U32, RAID},                                   // (no name)
    {Phy(9), SIZE_CODE_U32, RAID},                                   // PHY_DISPARITY_ERRORS_ENCOUNTERED
    {Phy(10), SIZE_CODE_U32, RAID},                                  // PHY_CRC_ERRORS_ENCOUNTERED
    {Phy(11), SIZE_CODE_U32, RAID},                                  // PHY_SHORT_FRAMES_RECEIVED
    {Phy(12), SIZE_CODE_U32, RAID},                                  // PHY_FRAMES_RECEIVED_AFTER_DONE
    {Phy(13), SIZE_CODE_U32, RAID},                                  // PHY_RESET_COUNT
};

// Takes the array by reference, so the row count comes from the type at compile time and follows
// the table when rows are added. A pointer would not compile here.
template <typename T, std::size_t N> constexpr std::size_t countOf(const T (&)[N]) {
    return N;
}

} // namespace

// Codes 0 to 3 and 4 to 7 give the same sizes, 1, 2, 4 and 8 bytes, so code 6 is 4 bytes just like
// code 2. From code 8 the size doubles from 16, as in code 10 for 64 bytes. A result of 0 marks a
// code without a size, and callers have to allow for it.
std::uint32_t ValueSize(std::uint32_t sizeCode) {
    switch (sizeCode) {
    case 0:
    case 4:
        return 1;
    case 1:
    case 5:
        return 2;
    case 2:
    case 6:
        return 4;
    case 3:
    case 7:
        return 8;
    case 8:
        return 16;
    case 9:
        return 32;
    case 10:
        return 64;
    case 11:
        return 128;
    case 13:
        return 512;
    default:
        return 0;
    }
}

std::size_t ControllerRowCount() {
    return countOf(controllerRows);
}
const DictionaryFieldTableRow* ControllerRows() {
    return controllerRows;
}

// Counts a row when it shares at least one bit with the argument. With the present table, the RAID
// port bit gives 9, the miniport bit gives 1 and both bits together give 10.
std::uint32_t ControllerFieldCount(std::uint32_t interfaceBit) {
    std::uint32_t count = 0;
    for (const DictionaryFieldTableRow& row : controllerRows) {
        if ((row.interfaceMask & interfaceBit) != 0) {
            ++count;
        }
    }
    return count;
}

std::size_t PortRowCount() {
    return countOf(portRows);
}
const DictionaryFieldTableRow* PortRows() {
    return portRows;
}
std::size_t PhyRowCount() {
    return countOf(phyRows);
}
const DictionaryFieldTableRow* PhyRows() {
    return phyRows;
}
std::size_t EndDeviceRowCount() {
    return countOf(endDeviceRows);
}
const DictionaryFieldTableRow* EndDeviceRows() {
    return endDeviceRows;
}

} // namespace DictionaryFieldTable
