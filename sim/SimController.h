// The model behind a simulated RAID controller: what its drivers answer from.
// A plain structure that the drivers of the controller share; the controller
// device serialises the requests, so the drivers read and change it without a
// lock of their own.
#pragma once

#include "AtaIdentify.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

// Which request forms the driver accepts.
enum class DriverGeneration {
    Current,
    // Refuses the current capabilities form (ERROR_GEN_FAILURE) and the framed
    // version request (ERROR_INVALID_PARAMETER); answers their legacy forms.
    Legacy,
};

// The 38-byte version record of the RAID driver or of the option ROM.
struct VersionRecord {
    std::uint16_t major = 0, minor = 0, hotFix = 0, build = 0; // bytes 6, 8, 10, 12
    std::uint8_t length = 38;                                  // byte 14
    std::uint16_t raidLevels = 0;                              // byte 16
    std::uint16_t value18 = 0;                                 // byte 18
    std::uint16_t disksPerArray = 0;                           // byte 20
    std::uint16_t totalDisks = 0;                              // byte 22
    std::uint8_t volumesPerArray = 0;                          // byte 24
    std::uint8_t volumesPerController = 0;                     // byte 25
    std::uint32_t features1 = 0, features2 = 0, features3 = 0; // bytes 26, 30, 34

    static constexpr std::size_t SIZE = 38;
    std::array<std::uint8_t, SIZE> Bytes() const;
};

// A disk password; wiped when it goes.
class Password {
public:
    static constexpr std::size_t SIZE = 32;
    Password() = default;
    explicit Password(const std::string& text);
    Password(const Password& other) = default;
    Password& operator=(const Password& other) = default;
    ~Password();
    bool Matches(const std::uint8_t* candidate) const;
    bool Empty() const;

private:
    std::array<std::uint8_t, SIZE> bytes_{};
};

// ATA security of a disk.
struct DiskSecurity {
    Password userPassword;
    Password masterPassword;
    bool locked = false;
    unsigned failedAttempts = 0;
    // Failed attempts after which the disk refuses every unlock.
    unsigned attemptLimit = 5;
};

struct SataDisk {
    IdentifyData identify{};
    DiskSecurity security;
    std::uint32_t linkCapabilities = 0;
    // The RAID driver keeps a disk record for it (the machine builder adds one).
    bool raidRecord = false;

    // A disk with identify data built from the description; locked as it says.
    static SataDisk FromSpec(const IdentifySpec& wanted);
    // A disk with the identify data of a real drive; locked when its security word says so.
    static SataDisk FromIdentify(const IdentifyData& identify);
    // Enables security with the passwords and locks the disk.
    void Lock(const std::string& userPassword, const std::string& masterPassword);
};

struct SataPort {
    bool implemented = true;
    std::uint32_t capabilities = 0;
    std::uint16_t currentSpeed = 3, driverMaxSpeed = 3, controllerMaxSpeed = 3;
    std::optional<SataDisk> disk;
};

// The driver's unlock results: 1 the disk is unlocked now, 0 it was not locked.
enum UnlockStatus : std::uint32_t {
    UNLOCK_NOT_LOCKED = 0,
    UNLOCK_DONE = 1,
    UNLOCK_ATTEMPTS_EXCEEDED = 2,
    UNLOCK_WRONG_PASSWORD = 3,
};

struct SimController {
    // Object name of the device, such as \Device\RaidPort0; the device path is
    // "\\?\Global\GlobalRoot" followed by it.
    std::string objectName = "\\Device\\RaidPort0";
    DriverGeneration generation = DriverGeneration::Current;

    // PCI configuration space.
    std::array<std::uint8_t, 256> pciConfig{};

    // AHCI generic host registers; Ports Implemented follows the ports.
    std::uint32_t hostCapabilities = 0;
    std::uint32_t globalHostControl = 0x80000000;
    std::uint32_t interruptStatus = 0;
    std::uint32_t ahciVersion = 0x00010301;

    // Ports by number (at most 32).
    std::vector<SataPort> ports;

    VersionRecord driverVersion;
    std::optional<VersionRecord> optionRomVersion;

    std::string DevicePath() const;
    // Ports by the Ports Implemented register: ports up to the highest bit set,
    // implemented where the mask has their bit. Ports kept keep their disks.
    void SetPortsImplemented(std::uint32_t mask);
    void SetPciIdentity(std::uint16_t vendor, std::uint16_t device, std::uint16_t subsystemVendor,
                        std::uint16_t subsystem, std::uint8_t revision, std::uint32_t classCode);
    std::uint16_t PciWord(std::size_t offset) const;
    std::uint32_t PortsImplemented() const;
    // The 20 bytes of AHCI information: CAP, GHC, IS, PI, VS.
    std::array<std::uint8_t, 20> AhciInfo() const;
    // The port's disk, or null.
    SataDisk* DiskOnPort(std::size_t port);
    const SataDisk* DiskOnPort(std::size_t port) const;
    // The n-th attached disk in port order, or null.
    SataDisk* NthDisk(std::size_t index);
};

} // namespace Sim
