#include "ManagementWiring.h"

#include "AtaIdentify.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace Sim {
namespace {

// The high half is widened before the shift so that its bits survive: a low word of 2 and a high
// word of 1 give 0x100000002.
std::uint64_t totalBlocksOf(const RecordWords& words) {
    return words.at(RaidGroups::Disk::TOTAL_BLOCKS_LO) |
           static_cast<std::uint64_t>(words.at(RaidGroups::Disk::TOTAL_BLOCKS_HI)) << 32;
}

} // namespace

ManagementGuid ManagementControllerGuid(std::uint16_t number) {
    return MakeManagementGuid(0xC0DE0000u | number);
}

ManagementGuid ManagementDriveGuid(std::uint16_t controllerNumber, std::uint32_t drive) {
    ManagementGuid guid =
        MakeManagementGuid(0xD0000000u | static_cast<std::uint32_t>(controllerNumber) << 12 | drive);
    guid[8] = 0xD7;
    return guid;
}

std::vector<ManagementDrive> ManagementDrivesOf(std::uint16_t controllerNumber,
                                                const SimController& controller, RaidConfigStore* raidConfig,
                                                const std::vector<DictionaryEndDevice>& endDevices,
                                                std::uint8_t endDeviceKind) {
    std::vector<ManagementDrive> drives;
    std::vector<std::string> serials;
    for (std::size_t port = 0; port < controller.ports.size(); ++port) {
        const SataPort& sataPort = controller.ports[port];
        if (!sataPort.implemented || !sataPort.disk) {
            continue;
        }
        ManagementDrive drive;
        drive.identifier = ManagementDriveGuid(controllerNumber, static_cast<std::uint32_t>(port));
        drive.serialNumber =
            AtaIdentify::Text(sataPort.disk->identify, AtaIdentify::WORD_SERIAL, AtaIdentify::SERIAL_WORDS);
        drive.capacityCount = AtaIdentify::Sectors(sataPort.disk->identify);
        drive.capacityUnit = 512;
        drive.kind = ManagementDriveKind::Sata;
        drive.port = static_cast<std::uint8_t>(port);
        serials.push_back(AtaIdentify::Trim(drive.serialNumber));
        drives.push_back(drive);
    }
    // A RAID disk record of an end device describes the same drive.
    for (const DictionaryEndDevice& device : endDevices) {
        serials.push_back(AtaIdentify::Trim(device.serialNumber));
    }
    if (raidConfig != nullptr) {
        RaidConfigStore& store = *raidConfig;
        for (unsigned disk = 0; disk < store.DiskCount(); ++disk) {
            std::string serial = store.DiskSerialNumber(disk);
            if (std::find(serials.begin(), serials.end(), AtaIdentify::Trim(serial)) != serials.end()) {
                continue;
            }
            const RecordWords& words = store.DiskWords(disk);
            ManagementDrive drive;
            drive.identifier = ManagementDriveGuid(controllerNumber, 0x100 + disk);
            drive.serialNumber = AtaIdentify::Trim(serial);
            drive.capacityCount = totalBlocksOf(words);
            drive.capacityUnit = words.at(RaidGroups::Disk::BLOCK_SIZE);
            drive.kind = ManagementDriveKind::Sata;
            drive.port = static_cast<std::uint8_t>(words.at(RaidGroups::Disk::PORT));
            serials.push_back(drive.serialNumber);
            drives.push_back(drive);
        }
    }
    for (std::size_t index = 0; index < endDevices.size(); ++index) {
        const DictionaryEndDevice& device = endDevices[index];
        ManagementDrive drive;
        drive.identifier = ManagementDriveGuid(controllerNumber, 0x200 + static_cast<std::uint32_t>(index));
        drive.serialNumber = device.serialNumber;
        drive.capacityCount = device.lbaCount;
        drive.capacityUnit = device.logicalSectorSize;
        drive.kind = endDeviceKind;
        drive.port = static_cast<std::uint8_t>(device.portId);
        drives.push_back(drive);
    }
    return drives;
}

ManagementController MakeManagementController(std::uint16_t number, std::uint8_t type,
                                              const std::string& name,
                                              std::shared_ptr<const SimController> controller,
                                              std::shared_ptr<RaidConfigStore> raidConfig,
                                              std::vector<DictionaryEndDevice> endDevices) {
    ManagementController management;
    management.identifier = ManagementControllerGuid(number);
    management.name = name;
    management.number = number;
    management.type = type;
    const VersionRecord& version = controller->driverVersion;
    management.maxVolumesPerArray = version.volumesPerArray != 0 ? version.volumesPerArray : 2;
    management.descriptorValues.clear();
    for (unsigned level = 0; level < 16 && management.descriptorValues.size() < 4; ++level) {
        if ((version.raidLevels & (1u << level)) != 0) {
            management.descriptorValues.push_back(version.disksPerArray != 0 ? version.disksPerArray : 8);
        }
    }
    std::uint8_t endDeviceKind = type == 2 ? ManagementDriveKind::Spanning : ManagementDriveKind::Nvme;
    management.driveSource = [number, controller, raidConfig, endDevices = std::move(endDevices),
                              endDeviceKind] {
        return ManagementDrivesOf(number, *controller, raidConfig.get(), endDevices, endDeviceKind);
    };
    return management;
}

} // namespace Sim
