#include "ModelPrinter.h"

#include "DemoNames.h"
#include "DemoOutput.h"

#include "locator/DeviceLocator.h"
#include "model/AhciController.h"
#include "model/NvmeController.h"
#include "platform/ByteOrder.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* kindName(ControllerKind kind) {
    switch (kind) {
    case ControllerKind::Ahci:
        return "AHCI";
    case ControllerKind::Nvme:
        return "NVMe";
    default:
        return "spanning";
    }
}

// Reads four little-endian 16-bit words at byte offsets 6, 8, 10 and 12, so the record must hold
// at least 14 bytes. Bytes 12 00 at offset 6 give a leading 18. Four numbers of up to five digits
// with their dots fit the 48-byte buffer.
std::string versionText(const Controller::VersionRecord* record) {
    if (record == nullptr) {
        return "none";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", Platform::ReadLe16(record->data() + 6),
                  Platform::ReadLe16(record->data() + 8), Platform::ReadLe16(record->data() + 10),
                  Platform::ReadLe16(record->data() + 12));
    return text;
}

// Splits the packed address into its four bytes, highest first: 0x00020000 prints as 0:2:0:0.
std::string addressText(DWORD address) {
    char text[24];
    std::snprintf(text, sizeof text, "%u:%u:%u:%u", static_cast<unsigned>(address >> 24),
                  static_cast<unsigned>((address >> 16) & 0xFF), static_cast<unsigned>((address >> 8) & 0xFF),
                  static_cast<unsigned>(address & 0xFF));
    return text;
}

std::string arrayHandleOf(const RaidArray* array) {
    return DemoNames::Handle(array != nullptr ? static_cast<std::uint32_t>(array->GetHandle()) : 0);
}

void printController(const Controller& controller) {
    if (!DemoOutput::EachObject()) {
        return;
    }
    std::printf("  controller %u  %s, index %u, driver %s, option ROM %s, preboot type %s\n",
                static_cast<unsigned>(controller.GetHandle()), kindName(controller.GetKind()),
                static_cast<unsigned>(controller.GetIndex()),
                versionText(controller.GetRaidDriverVersion()).c_str(),
                versionText(controller.GetRaidOromVersion()).c_str(),
                DemoNames::PrebootType(controller.GetPrebootDriverType()).c_str());
    for (const auto& port : controller.GetPorts()) {
        std::printf("      port %-4u  address %s\n", static_cast<unsigned>(port->GetHandle()),
                    addressText(port->GetAddress()).c_str());
    }
    for (const auto& disk : controller.GetDisks()) {
        std::string raid = "none";
        if (CIoctlRaidDiskGroup* record = disk->GetRaidDiskGroup()) {
            raid = std::to_string(disk->GetOrdinal()) + " (" +
                   DemoNames::DriverDiskUsage(record->GetDiskUsageCode()) + ")";
        }
        std::printf("      disk %-4u  \"%s\"  address %s  RAID disk %s  array %s\n",
                    static_cast<unsigned>(disk->GetHandle()), DemoNames::Trimmed(disk->GetName()).c_str(),
                    addressText(disk->GetAddress()).c_str(), raid.c_str(),
                    arrayHandleOf(disk->GetArray()).c_str());
    }
    for (const auto& array : controller.GetArrays()) {
        std::printf("      array %-4u ordinal %u, %u member disks\n",
                    static_cast<unsigned>(array->GetHandle()), static_cast<unsigned>(array->GetOrdinal()),
                    static_cast<unsigned>(array->GetArrayGroup()->GetNumDisks()));
    }
    for (const auto& volume : controller.GetVolumes()) {
        CIoctlRaidVolumeGroup* group = volume->GetVolumeGroup();
        std::printf(
            "      volume %-4u \"%s\"  %s over %u disks, %s, on array %s\n",
            static_cast<unsigned>(volume->GetHandle()), DemoNames::Trimmed(volume->GetVolumeName()).c_str(),
            DemoNames::DriverRaidLevel(group->GetRaidLevel()).c_str(),
            static_cast<unsigned>(group->GetNumMemberDisks()),
            DemoNames::Mebibytes(group->GetSizeInMB()).c_str(), arrayHandleOf(volume->GetArray()).c_str());
    }
}

std::unique_ptr<Controller> controllerFor(DWORD kind) {
    switch (kind) {
    case DEVICE_KIND_SATA_RAID:
        return std::make_unique<AhciController>();
    case DEVICE_KIND_NVME_RAID:
        return std::make_unique<NvmeController>();
    case DEVICE_KIND_HOX:
        return std::make_unique<SpanningHOXController>();
    default:
        return nullptr;
    }
}

} // namespace

void PrintController(const Controller& controller) {
    printController(controller);
}

void PrintModelCounts(const std::vector<const Controller*>& controllers) {
    std::size_t disks = 0, arrays = 0, volumes = 0;
    for (const Controller* controller : controllers) {
        disks += controller->GetDisks().size();
        arrays += controller->GetArrays().size();
        volumes += controller->GetVolumes().size();
    }
    if (!DemoOutput::EachObject()) {
        DemoOutput::Line("  %zu controllers, %zu disks, %zu arrays, %zu volumes", controllers.size(), disks,
                         arrays, volumes);
    }
}

void PrintModel() {
    DemoOutput::Line("Storage model:");
    std::vector<std::unique_ptr<Controller>> made;
    bool dictionaryControllerMade = false;
    for (int index = 0; index < DeviceLocator::Enumerate(); ++index) {
        DeviceLocatorEntry* entry = DeviceLocator::GetEntry(index);
        bool sata = entry->kind == DEVICE_KIND_SATA_RAID;
        if (!sata && dictionaryControllerMade) {
            continue;
        }
        std::unique_ptr<Controller> controller = controllerFor(entry->kind);
        if (controller == nullptr) {
            continue;
        }
        dictionaryControllerMade = dictionaryControllerMade || !sata;
        controller->SetIndex(static_cast<DWORD>(index));
        CConsolidatedError result = controller->Populate(entry, static_cast<DWORD>(index));
        if (CConsolidatedError::IsSuccessful(result)) {
            result = controller->CheckConfiguration();
        }
        printController(*controller);
        if (CConsolidatedError::IsError(result)) {
            std::printf("      population of controller %u failed: %s\n",
                        static_cast<unsigned>(controller->GetHandle()), result.ErrorMessageText().c_str());
        }
        made.push_back(std::move(controller));
    }
    std::vector<const Controller*> controllers;
    for (const auto& controller : made) {
        controllers.push_back(controller.get());
    }
    PrintModelCounts(controllers);
}
