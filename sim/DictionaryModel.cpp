/*
 * Turns a controller model and a set of facts into dictionaries of raw value bytes, one list for
 * the RAID port and one for the miniport. Each dictionary holds its fields and, per instance, a
 * list of values in the same order, and the editing methods change both sides together. Numbers
 * and texts both pass through Set, which fits them to the size the field's code gives. For a SATA
 * controller, AddSataTopology fills the facts from the model first; BuildControllerDictionaries
 * then reads them and spreads the fields over the two interfaces.
 */
#include "DictionaryModel.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace Sim {

using namespace DictionaryWire;

// The code is the index into the table: 10 gives 64 and 13 gives 512. Code 12 and everything from
// 14 up give 0, so a field with such a code has an empty value.
std::uint32_t DictionaryWire::ValueSize(std::uint32_t sizeCode) {
    static const std::uint32_t sizes[] = {1, 2, 4, 8, 1, 2, 4, 8, 16, 32, 64, 128, 0, 512};
    return sizeCode < sizeof sizes / sizeof sizes[0] ? sizes[sizeCode] : 0;
}

// Searches in order, so the first match wins if an identifier was added twice. The result indexes
// both fields and an instance's values, and it shifts when RemoveField drops an earlier field.
int SimDictionary::FieldIndex(std::uint32_t fieldId) const {
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (fields[index].id == fieldId) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// Does not look for an existing field with the same identifier. The loop keeps every instance as
// long as fields; without it, an index from FieldIndex could point past the values of an older
// instance.
std::size_t SimDictionary::AddField(std::uint32_t fieldId, std::uint32_t sizeCode) {
    fields.push_back({fieldId, sizeCode});
    for (auto& instance : instances) {
        instance.emplace_back(ValueSize(sizeCode), 0);
    }
    return fields.size() - 1;
}

// Sizes the values from the fields known so far; AddField extends the instance if more fields
// follow, so the two can be called in either order.
std::size_t SimDictionary::AddInstance() {
    std::vector<std::vector<std::uint8_t>> values;
    for (const SimDictionaryField& field : fields) {
        values.emplace_back(ValueSize(field.sizeCode), 0);
    }
    instances.push_back(std::move(values));
    return instances.size() - 1;
}

// An unknown field or an instance out of range is ignored without telling the caller, and the old
// value stays.
void SimDictionary::Set(std::size_t instance, std::uint32_t fieldId, const std::vector<std::uint8_t>& bytes) {
    int field = FieldIndex(fieldId);
    if (field < 0 || instance >= instances.size()) {
        return;
    }
    std::vector<std::uint8_t>& value = instances[instance][static_cast<std::size_t>(field)];
    // Clearing first keeps the tail of an earlier value from showing behind a shorter new one: 2
    // bytes set in a 4-byte field leave its last 2 at zero.
    std::fill(value.begin(), value.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), value.size()), value.begin());
}

// Lays the number out least significant byte first, so that the cut in Set drops the high bytes:
// 0x12345 in a U16 field becomes 45 23.
void SimDictionary::SetNumber(std::size_t instance, std::uint32_t fieldId, std::uint64_t number) {
    std::vector<std::uint8_t> bytes(8);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<std::uint8_t>(number >> (8 * index));
    }
    Set(instance, fieldId, bytes);
}

// No terminator is added. A text as long as the field fills it completely, while a shorter one is
// followed by zeros.
void SimDictionary::SetText(std::size_t instance, std::uint32_t fieldId, const std::string& text) {
    Set(instance, fieldId, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Unlike Set, this keeps the leading bytes of each value: a U32 of 02 01 00 00 redefined as U8
// becomes 02. An unknown field is ignored.
void SimDictionary::Redefine(std::uint32_t fieldId, std::uint32_t sizeCode) {
    int field = FieldIndex(fieldId);
    if (field < 0) {
        return;
    }
    fields[static_cast<std::size_t>(field)].sizeCode = sizeCode;
    for (auto& instance : instances) {
        instance[static_cast<std::size_t>(field)].resize(ValueSize(sizeCode), 0);
    }
}

// The descriptor and the values are erased at the same index, which keeps the remaining values
// under their own fields.
void SimDictionary::RemoveField(std::uint32_t fieldId) {
    int field = FieldIndex(fieldId);
    if (field < 0) {
        return;
    }
    fields.erase(fields.begin() + field);
    for (auto& instance : instances) {
        instance.erase(instance.begin() + field);
    }
}

// Gives the first dictionary with this identifier, or null. The pointer goes into the vector, so
// adding or removing dictionaries can invalidate it.
SimDictionary* SimDictionaryInterface::Find(std::uint32_t id) {
    for (SimDictionary& dictionary : dictionaries) {
        if (dictionary.id == id) {
            return &dictionary;
        }
    }
    return nullptr;
}

// The cast only reuses the search above, which changes nothing; the result is const again for the
// caller.
const SimDictionary* SimDictionaryInterface::Find(std::uint32_t id) const {
    return const_cast<SimDictionaryInterface*>(this)->Find(id);
}

// Drops every dictionary with the identifier; an unknown one leaves the list as it was.
void SimDictionaryInterface::Remove(std::uint32_t id) {
    dictionaries.erase(std::remove_if(dictionaries.begin(), dictionaries.end(),
                                      [id](const SimDictionary& dictionary) { return dictionary.id == id; }),
                       dictionaries.end());
}

// Identifiers double as mask bits, which works because each is a separate power of two.
// CONTROLLER, PHY and END_DEVICE together give 1 | 4 | 8 = 13.
std::uint32_t SimDictionaryInterface::SupportedMask() const {
    std::uint32_t mask = 0;
    for (const SimDictionary& dictionary : dictionaries) {
        mask |= dictionary.id;
    }
    return mask;
}

// A nonzero maxFieldCount replaces the computed value, even when it differs from the real counts.
// Otherwise a freshly built RAID port gives 13, from its end device dictionary, and an interface
// without dictionaries gives 0.
std::uint32_t SimDictionaryInterface::MaxFieldCount() const {
    if (maxFieldCount != 0) {
        return maxFieldCount;
    }
    std::size_t most = 0;
    for (const SimDictionary& dictionary : dictionaries) {
        most = std::max(most, dictionary.fields.size());
    }
    return static_cast<std::uint32_t>(most);
}

namespace {

// The fields keep the order of the list, and the result has no instance yet; the callers add one
// for each object they describe.
SimDictionary dictionaryOf(std::uint32_t id, std::initializer_list<SimDictionaryField> fields) {
    SimDictionary dictionary;
    dictionary.id = id;
    for (const SimDictionaryField& field : fields) {
        dictionary.AddField(field.id, field.sizeCode);
    }
    return dictionary;
}

std::vector<std::uint8_t> bytesOf(const VersionRecord& record) {
    std::array<std::uint8_t, VersionRecord::SIZE> bytes = record.Bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Both interfaces get a CONTROLLER dictionary with a single instance, but no field appears in
// both. Controller(8) is declared and not set here, so it stays 512 zero bytes. The PCI
// configuration must hold at least 64 bytes for the copy.
void addControllers(ControllerDictionaries& result, const SimController& controller,
                    const ControllerDictionaryFacts& facts) {
    SimDictionary raid = dictionaryOf(CONTROLLER, {{Controller(0), BYTES64},
                                                   {Controller(1), BYTES64},
                                                   {Controller(2), BYTES64},
                                                   {Controller(8), BYTES512},
                                                   {Controller(4), U8},
                                                   {Controller(5), U8},
                                                   {Controller(6), U32},
                                                   {Controller(7), U32},
                                                   {Controller(9), U8}});
    raid.AddInstance();
    raid.Set(0, Controller(0),
             std::vector<std::uint8_t>(controller.pciConfig.begin(), controller.pciConfig.begin() + 64));
    // Without an option ROM version the field is still published, as 64 zero bytes; leaving it out
    // altogether takes RemoveField.
    if (controller.optionRomVersion) {
        raid.Set(0, Controller(1), bytesOf(*controller.optionRomVersion));
    }
    raid.Set(0, Controller(2), bytesOf(controller.driverVersion));
    raid.SetNumber(0, Controller(4), facts.controllerType);
    raid.SetNumber(0, Controller(5), facts.buildType);
    raid.SetNumber(0, Controller(6), facts.hardwareXor);
    raid.SetNumber(0, Controller(7), facts.fuaEnable);
    raid.SetNumber(0, Controller(9), facts.prebootDriverType);
    result.raidPort.dictionaries.push_back(std::move(raid));

    SimDictionary miniport = dictionaryOf(CONTROLLER, {{Controller(3), U32}});
    miniport.AddInstance();
    miniport.SetNumber(0, Controller(3), facts.maxPhysPerPort);
    result.miniport.dictionaries.push_back(std::move(miniport));
}

// With no ports in the facts, the dictionary is still published with its three fields and no
// instances.
void addPorts(ControllerDictionaries& result, const ControllerDictionaryFacts& facts) {
    SimDictionary ports = dictionaryOf(PORT, {{Port(0), U32}, {Port(1), U64}, {Port(2), U32}});
    for (const DictionaryPort& port : facts.ports) {
        std::size_t instance = ports.AddInstance();
        ports.SetNumber(instance, Port(0), port.portId);
        ports.SetNumber(instance, Port(1), port.sasAddress);
        ports.SetNumber(instance, Port(2), port.phyMask);
    }
    result.miniport.dictionaries.push_back(std::move(ports));
}

// Splits the PHY fields by number: 3 to 13 go to the RAID port, where they stay zero, and 0 to 2
// go to the miniport.
void addPhys(ControllerDictionaries& result, const ControllerDictionaryFacts& facts) {
    SimDictionary counters;
    counters.id = PHY;
    for (std::uint32_t n = 3; n <= 13; ++n) {
        counters.AddField(Phy(n), U32);
    }
    SimDictionary phys = dictionaryOf(PHY, {{Phy(0), U32}, {Phy(1), U32}, {Phy(2), U16}});
    for (const DictionaryPhy& phy : facts.phys) {
        // Adding to both dictionaries in the same pass gives a phy the same instance index on
        // either interface.
        counters.AddInstance();
        std::size_t instance = phys.AddInstance();
        phys.SetNumber(instance, Phy(0), phy.index);
        phys.SetNumber(instance, Phy(1), phy.portId);
        phys.SetNumber(instance, Phy(2), phy.speed);
    }
    result.raidPort.dictionaries.push_back(std::move(counters));
    result.miniport.dictionaries.push_back(std::move(phys));
}

// Each device becomes one instance in both dictionaries, in the order of the facts. The path and
// target, EndDevice(4) and EndDevice(5), are written to both and must stay equal for the two
// instances to describe one device.
void addEndDevices(ControllerDictionaries& result, const ControllerDictionaryFacts& facts) {
    SimDictionary raid = dictionaryOf(END_DEVICE, {{EndDevice(1), U32},
                                                   {EndDevice(2), BYTES32},
                                                   {EndDevice(3), U32},
                                                   {EndDevice(4), U32},
                                                   {EndDevice(5), U32},
                                                   {EndDevice(6), U64},
                                                   {EndDevice(7), U32},
                                                   {EndDevice(8), U32},
                                                   {EndDevice(9), BYTES16},
                                                   {EndDevice(10), U32},
                                                   {EndDevice(12), U32},
                                                   {EndDevice(13), U32},
                                                   {EndDevice(14), U8}});
    SimDictionary miniport = dictionaryOf(
        END_DEVICE, {{EndDevice(0), U32}, {EndDevice(4), U32}, {EndDevice(5), U32}, {EndDevice(11), U32}});
    for (const DictionaryEndDevice& device : facts.endDevices) {
        std::size_t instance = raid.AddInstance();
        raid.SetNumber(instance, EndDevice(1), 0); // direct-access block device
        raid.SetText(instance, EndDevice(2), device.serialNumber);
        // The length is capped like the text in the 32-byte field: a serial number of 40
        // characters is cut to 32 and reported as 32.
        raid.SetNumber(instance, EndDevice(3), std::min<std::size_t>(device.serialNumber.size(), 32));
        raid.SetNumber(instance, EndDevice(4), device.pathId);
        raid.SetNumber(instance, EndDevice(5), device.targetId);
        raid.SetNumber(instance, EndDevice(6), device.lbaCount);
        raid.SetNumber(instance, EndDevice(7), device.logicalSectorSize);
        raid.SetNumber(instance, EndDevice(8), 32);
        raid.SetText(instance, EndDevice(9), device.modelNumber);
        raid.SetNumber(instance, EndDevice(10), device.firmwareVersion);
        raid.SetNumber(instance, EndDevice(12), device.smartCapable ? 1 : 0);
        raid.SetNumber(instance, EndDevice(13), device.physicalSectorSize);
        raid.SetNumber(instance, EndDevice(14), device.prebootVisible ? 1 : 0);
        // The variable is reused for the miniport's index, so all writes to the RAID dictionary
        // must come before this line.
        instance = miniport.AddInstance();
        miniport.SetNumber(instance, EndDevice(0), device.portId);
        miniport.SetNumber(instance, EndDevice(4), device.pathId);
        miniport.SetNumber(instance, EndDevice(5), device.targetId);
        miniport.SetNumber(instance, EndDevice(11), device.protocols);
    }
    result.raidPort.dictionaries.push_back(std::move(raid));
    result.miniport.dictionaries.push_back(std::move(miniport));
}

} // namespace

// Appends to the facts without clearing them, so a second call would list the same ports again. A
// disk on a port that is not implemented is skipped with its port.
void AddSataTopology(ControllerDictionaryFacts& facts, const SimController& controller) {
    for (std::size_t index = 0; index < controller.ports.size(); ++index) {
        const SataPort& port = controller.ports[index];
        if (!port.implemented) {
            continue;
        }
        auto number = static_cast<std::uint32_t>(index);
        // Port, phy and target share the port's index, and the mask has just that bit: port 5
        // gives mask 0x20. The shift needs an index below 32.
        facts.ports.push_back({number, 0, 1u << number});
        facts.phys.push_back({number, number, port.currentSpeed});
        if (port.disk) {
            const IdentifyData& identify = port.disk->identify;
            DictionaryEndDevice device;
            device.portId = number;
            device.targetId = number;
            device.serialNumber =
                AtaIdentify::Text(identify, AtaIdentify::WORD_SERIAL, AtaIdentify::SERIAL_WORDS);
            device.modelNumber =
                AtaIdentify::Text(identify, AtaIdentify::WORD_MODEL, AtaIdentify::MODEL_WORDS);
            // Words 100 to 103 hold the sector count, lowest word first: 0x6DB0 and 0x7470
            // followed by two zeros give 0x74706DB0. The cast must precede the shift, since shifts
            // by 32 and 48 need a 64-bit operand.
            for (unsigned word = 0; word < 4; ++word) {
                device.lbaCount |= static_cast<std::uint64_t>(AtaIdentify::Word(identify, 100 + word))
                                   << (16 * word);
            }
            facts.endDevices.push_back(device);
        }
    }
}

// The call order fixes the order of the dictionaries in each list. The values are copied bytes, so
// later changes to the controller or the facts do not reach the result.
ControllerDictionaries BuildControllerDictionaries(const SimController& controller,
                                                   const ControllerDictionaryFacts& facts) {
    ControllerDictionaries result;
    addControllers(result, controller, facts);
    addPorts(result, facts);
    addPhys(result, facts);
    addEndDevices(result, facts);
    return result;
}

} // namespace Sim
