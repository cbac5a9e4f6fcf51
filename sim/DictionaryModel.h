// What the simulated driver publishes in its dictionaries: per interface (RAID
// port "VyreRdpt", miniport "QuarnTmp") a list of dictionaries, each with its
// field descriptors and, per instance, the value bytes of every field.
#pragma once

#include "SimController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

// Dictionary identifiers and the field identifiers of the wire format.
namespace DictionaryWire {

constexpr std::uint32_t CONTROLLER = 1;
constexpr std::uint32_t PORT = 2;
constexpr std::uint32_t PHY = 4;
constexpr std::uint32_t END_DEVICE = 8;

constexpr std::uint32_t Controller(std::uint32_t n) {
    return 0x434F0000u | n;
}
constexpr std::uint32_t Port(std::uint32_t n) {
    return 0x504F0000u | n;
}
constexpr std::uint32_t Phy(std::uint32_t n) {
    return 0x50480000u | n;
}
constexpr std::uint32_t EndDevice(std::uint32_t n) {
    return 0x45440000u | n;
}

// Size codes as the descriptors carry them.
constexpr std::uint32_t U8 = 0, U16 = 1, U32 = 2, U64 = 3, BYTES16 = 8, BYTES32 = 9, BYTES64 = 10,
                        BYTES512 = 13;

// Bytes of a value of the size code (0 for codes without a size).
std::uint32_t ValueSize(std::uint32_t sizeCode);

} // namespace DictionaryWire

struct SimDictionaryField {
    std::uint32_t id = 0;
    std::uint32_t sizeCode = 0;
};

struct SimDictionary {
    std::uint32_t id = 0;
    std::vector<SimDictionaryField> fields;
    // instances[i][f]: the value bytes of field f of instance i.
    std::vector<std::vector<std::vector<std::uint8_t>>> instances;

    // Index of the field, or -1.
    int FieldIndex(std::uint32_t fieldId) const;
    // Adds a field (a zero value in every instance) and returns its index.
    std::size_t AddField(std::uint32_t fieldId, std::uint32_t sizeCode);
    // Adds an instance with zero values and returns its index.
    std::size_t AddInstance();
    // Sets a value, cut or zero-padded to the field's size.
    void Set(std::size_t instance, std::uint32_t fieldId, const std::vector<std::uint8_t>& bytes);
    void SetNumber(std::size_t instance, std::uint32_t fieldId, std::uint64_t value);
    void SetText(std::size_t instance, std::uint32_t fieldId, const std::string& text);
    // Gives a field another size code; every value is cut or zero-padded (a
    // controller dictionary whose CONTROLLER_TYPE has the wrong size, say).
    void Redefine(std::uint32_t fieldId, std::uint32_t sizeCode);
    // Drops a field and its value from every instance (a controller dictionary
    // without its driver version, say).
    void RemoveField(std::uint32_t fieldId);
};

struct SimDictionaryInterface {
    std::vector<SimDictionary> dictionaries;
    // What the supported-dictionaries reply tells a fields request to ask for;
    // 0 means the largest field count of the interface's dictionaries.
    std::uint32_t maxFieldCount = 0;

    SimDictionary* Find(std::uint32_t id);
    const SimDictionary* Find(std::uint32_t id) const;
    void Remove(std::uint32_t id);
    std::uint32_t SupportedMask() const;
    std::uint32_t MaxFieldCount() const;
};

struct DictionaryPort {
    std::uint32_t portId = 0;
    std::uint64_t sasAddress = 0;
    std::uint32_t phyMask = 0;
};

struct DictionaryPhy {
    std::uint32_t index = 0;
    std::uint32_t portId = 0;
    std::uint16_t speed = 3;
};

struct DictionaryEndDevice {
    std::uint32_t portId = 0;
    std::uint32_t pathId = 0;
    std::uint32_t targetId = 0;
    std::string serialNumber;
    std::string modelNumber; // the first 16 characters are published
    std::uint64_t lbaCount = 0;
    std::uint32_t logicalSectorSize = 512;
    std::uint32_t physicalSectorSize = 512;
    std::uint32_t firmwareVersion = 0;
    std::uint32_t protocols = 1;
    bool smartCapable = true;
    bool prebootVisible = true;
};

// What a controller's dictionaries tell besides the controller model's PCI
// configuration and version records.
struct ControllerDictionaryFacts {
    std::uint8_t controllerType = 1; // 1 SATA RAID, 2 NVMe RAID, 3 spanning virtual RAID
    std::uint32_t maxPhysPerPort = 1;
    std::uint8_t buildType = 0;
    std::uint32_t hardwareXor = 0;
    std::uint32_t fuaEnable = 1;
    std::uint8_t prebootDriverType = 1;
    std::vector<DictionaryPort> ports;
    std::vector<DictionaryPhy> phys;
    std::vector<DictionaryEndDevice> endDevices;
};

struct ControllerDictionaries {
    SimDictionaryInterface raidPort;
    SimDictionaryInterface miniport;
};

// Ports, phys and end devices of a SATA controller: one port and phy per
// implemented port, one end device per attached disk.
void AddSataTopology(ControllerDictionaryFacts& facts, const SimController& controller);

// The dictionaries of a controller, with the fields each interface publishes:
// PCI configuration (its first 64 bytes) and version records from the model,
// the rest from the facts.
ControllerDictionaries BuildControllerDictionaries(const SimController& controller,
                                                   const ControllerDictionaryFacts& facts);

} // namespace Sim
