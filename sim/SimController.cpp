/*
 * Keeps the state of a simulated RAID controller and turns it into the byte layouts its drivers
 * return. Version, PCI and AHCI values are written little-endian at fixed offsets, while the port
 * list is the one source for the Ports Implemented mask and for disk lookups. A disk's lock state
 * lives both in its security data and in its identify data, so the functions that create or lock a
 * disk set the two together.
 */
#include "SimController.h"

#include "platform/ByteOrder.h"
#include "platform/Memory.h"

#include <cstring>

namespace Sim {

std::array<std::uint8_t, VersionRecord::SIZE> VersionRecord::Bytes() const {
    // Bytes 0 to 5 and 15 have no field and stay zero.
    std::array<std::uint8_t, SIZE> bytes{};
    std::uint8_t* data = bytes.data();
    Platform::WriteLe16(data + 6, major);
    Platform::WriteLe16(data + 8, minor);
    Platform::WriteLe16(data + 10, hotFix);
    Platform::WriteLe16(data + 12, build);
    data[14] = length;
    Platform::WriteLe16(data + 16, raidLevels);
    Platform::WriteLe16(data + 18, value18);
    Platform::WriteLe16(data + 20, disksPerArray);
    Platform::WriteLe16(data + 22, totalDisks);
    data[24] = volumesPerArray;
    data[25] = volumesPerController;
    Platform::WriteLe32(data + 26, features1);
    Platform::WriteLe32(data + 30, features2);
    Platform::WriteLe32(data + 34, features3);
    return bytes;
}

// Text beyond 32 bytes is cut off, and shorter text is padded with zeros because bytes_ starts
// zeroed.
Password::Password(const std::string& text) {
    std::memcpy(bytes_.data(), text.data(), text.size() < SIZE ? text.size() : SIZE);
}

Password::~Password() {
    Platform::SecureWipe(bytes_.data(), bytes_.size());
}

// Compares the whole padded field, so the candidate must supply 32 readable bytes, padded with
// zeros in the same way.
bool Password::Matches(const std::uint8_t* candidate) const {
    return std::memcmp(bytes_.data(), candidate, SIZE) == 0;
}

bool Password::Empty() const {
    for (std::uint8_t byte : bytes_) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

SataDisk SataDisk::FromSpec(const IdentifySpec& wanted) {
    SataDisk disk;
    disk.identify = AtaIdentify::Build(wanted);
    disk.security.locked = wanted.securityLocked;
    return disk;
}

SataDisk SataDisk::FromIdentify(const IdentifyData& identify) {
    SataDisk disk;
    disk.identify = identify;
    disk.security.locked =
        (AtaIdentify::Word(identify, AtaIdentify::WORD_SECURITY) & AtaIdentify::SECURITY_LOCKED) != 0;
    return disk;
}

void SataDisk::Lock(const std::string& userPassword, const std::string& masterPassword) {
    security.userPassword = Password(userPassword);
    security.masterPassword = Password(masterPassword);
    security.locked = true;
    security.failedAttempts = 0;
    // Keeps the security word of the identify data in step with the locked flag, since
    // FromIdentify and readers of that data go by the word.
    AtaIdentify::SetSecurityState(identify, true, true);
}

std::string SimController::DevicePath() const {
    return "\\\\?\\Global\\GlobalRoot" + objectName;
}

void SimController::SetPciIdentity(std::uint16_t vendor, std::uint16_t device, std::uint16_t subsystemVendor,
                                   std::uint16_t subsystem, std::uint8_t revision, std::uint32_t classCode) {
    std::uint8_t* config = pciConfig.data();
    Platform::WriteLe16(config + 0, vendor);
    Platform::WriteLe16(config + 2, device);
    config[8] = revision;
    // The class code takes three bytes, lowest first: 0x010400 is stored as 00, 04, 01. Its top
    // byte is dropped.
    config[9] = static_cast<std::uint8_t>(classCode);
    config[10] = static_cast<std::uint8_t>(classCode >> 8);
    config[11] = static_cast<std::uint8_t>(classCode >> 16);
    Platform::WriteLe16(config + 44, subsystemVendor);
    Platform::WriteLe16(config + 46, subsystem);
}

// Reads two bytes, so the offset may be at most 254.
std::uint16_t SimController::PciWord(std::size_t offset) const {
    return Platform::ReadLe16(pciConfig.data() + offset);
}

// The highest bit set gives the port count: mask 0x5 makes three ports, with port 1 present but
// not implemented. Shrinking the list destroys the disks of the ports cut off, and resizing can
// invalidate pointers from DiskOnPort.
void SimController::SetPortsImplemented(std::uint32_t mask) {
    std::size_t count = 0;
    for (std::size_t port = 0; port < 32; ++port) {
        if ((mask & (1u << port)) != 0) {
            count = port + 1;
        }
    }
    ports.resize(count);
    for (std::size_t port = 0; port < count; ++port) {
        ports[port].implemented = (mask & (1u << port)) != 0;
    }
}

std::uint32_t SimController::PortsImplemented() const {
    std::uint32_t implemented = 0;
    // The bound of 32 keeps the shift within the width of the mask.
    for (std::size_t port = 0; port < ports.size() && port < 32; ++port) {
        if (ports[port].implemented) {
            implemented |= 1u << port;
        }
    }
    return implemented;
}

std::array<std::uint8_t, 20> SimController::AhciInfo() const {
    std::array<std::uint8_t, 20> info{};
    Platform::WriteLe32(info.data() + 0, hostCapabilities);
    Platform::WriteLe32(info.data() + 4, globalHostControl);
    Platform::WriteLe32(info.data() + 8, interruptStatus);
    Platform::WriteLe32(info.data() + 12, PortsImplemented());
    Platform::WriteLe32(info.data() + 16, ahciVersion);
    return info;
}

SataDisk* SimController::DiskOnPort(std::size_t port) {
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly.
    return const_cast<SataDisk*>(static_cast<const SimController&>(*this).DiskOnPort(port));
}

const SataDisk* SimController::DiskOnPort(std::size_t port) const {
    // A port that is not implemented hides its disk, though the disk stays stored.
    if (port >= ports.size() || !ports[port].implemented || !ports[port].disk) {
        return nullptr;
    }
    return &*ports[port].disk;
}

SataDisk* SimController::NthDisk(std::size_t index) {
    for (std::size_t port = 0; port < ports.size(); ++port) {
        SataDisk* disk = DiskOnPort(port);
        // The index counts down only at ports with a disk, as the null test comes first. With
        // disks on ports 0 and 2, index 1 drops to 0 at port 0, skips port 1 and returns the disk
        // on port 2.
        if (disk != nullptr && index-- == 0) {
            return disk;
        }
    }
    return nullptr;
}

} // namespace Sim
