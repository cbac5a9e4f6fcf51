#include "AhciController.h"

#include "AhciDisk.h"
#include "AhciPort.h"
#include "CDictionaryBuffer.h"
#include "CDictionaryController.h"
#include "ModelRequests.h"

#include "ioctl/CIoctlRaidGetVersion.h"
#include "platform/ByteOrder.h"

#include <cstdio>

namespace {

// The AHCI information's fourth word: the Ports Implemented register.
constexpr DWORD PORTS_IMPLEMENTED_OFFSET = 12;

// Sends one version request; on success stores its record with the setter.
CConsolidatedError readVersion(DeviceLocatorEntry* entry, DWORD kind, const char* failure,
                               Controller& controller, CConsolidatedError (Controller::*store)(const BYTE*)) {
    auto request = Model::MakeVerifiedRequest<CIoctlRaidGetVersion>(entry, kind);
    CConsolidatedError error = request->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation(failure);
        return error;
    }
    return (controller.*store)(request->GetRaidVer());
}

// Creates, stores and sends one PCI register request.
template <typename Request>
CConsolidatedError readRegister(DeviceLocatorEntry* entry, std::unique_ptr<Request>& request,
                                const char* failure) {
    request = Model::MakeVerifiedRequest<Request>(entry);
    CConsolidatedError error = request->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation(failure);
    }
    return error;
}

} // namespace

// Releases the requests in the order they were declared; without these resets the members would go
// in the reverse order.
AhciController::~AhciController() {
    ahciInfo.reset();
    pciVendorId.reset();
    pciDeviceId.reset();
    pciHardwareRevId.reset();
    pciSubClassCode.reset();
    pciSubSystemId.reset();
    pciSubVendorId.reset();
}

CConsolidatedError AhciController::Populate(DeviceLocatorEntry* deviceEntry, DWORD) {
    CConsolidatedError error;
    if (ahciInfo != nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_INVALID_STATE,
                       "Duplicate calls to AhciController::Populate");
        return error;
    }
    ahciInfo = Model::MakeVerifiedRequest<CIoctlMpGetAhciInfo>(deviceEntry);
    error = ahciInfo->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get AHCI info in AhciController::Populate");
        // Reported as a busy driver, which the session tries again; the debug
        // texts of the failed request stay.
        CConsolidatedError busy;
        busy.SetError(CConsolidatedError::GENERAL_ERROR_DRIVER_BUSY,
                      "Driver busy in Ahci Controller Populate");
        error = busy;
        return error;
    }
    error = readVersion(deviceEntry, RaidGetVersion::KIND_RAID_DRIVER,
                        "Could not get RAID Driver Version in AhciController::Populate", *this,
                        &Controller::SetRaidDriverVersion);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    // Without an option-ROM version the population goes on: the next step's
    // result replaces this one.
    error = readVersion(deviceEntry, RaidGetVersion::KIND_OPTION_ROM,
                        "Could not get RAID OROM Version in AhciController::Populate", *this,
                        &Controller::SetRaidOromVersion);
    error = readDictionary(deviceEntry);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    error = readPciIdentity(deviceEntry);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    char name[32];
    std::snprintf(name, sizeof name, "SATA-%d", Model::DeviceEntryNumber(deviceEntry));
    registerName(name);
    error = createPorts(deviceEntry);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    createPortDisks(deviceEntry);
    return Controller::Populate(deviceEntry);
}

CConsolidatedError AhciController::readDictionary(DeviceLocatorEntry* deviceEntry) {
    CConsolidatedError error;
    CDictionaryBuffer buffer(deviceEntry);
    buffer.Fill(error);
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation(
            "Could not get Controller dictionary field values in AhciController::Populate");
        return error;
    }
    CDictionaryController dictionary;
    dictionary.Invoke(error, buffer);
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not retrieve buffer information in AhciController::Populate");
        return error;
    }
    prebootDriverType = dictionary.GetPrebootDriverType();
    return error;
}

CConsolidatedError AhciController::readPciIdentity(DeviceLocatorEntry* deviceEntry) {
    CConsolidatedError error =
        readRegister(deviceEntry, pciVendorId, "Could not get PCI Vendor ID in AhciController::Populate");
    if (CConsolidatedError::IsSuccessful(error)) {
        error =
            readRegister(deviceEntry, pciDeviceId, "Could not get PCI Device ID in AhciController::Populate");
    }
    if (CConsolidatedError::IsSuccessful(error)) {
        error = readRegister(deviceEntry, pciHardwareRevId,
                             "Could not get PCI HWRev ID in AhciController::Populate");
    }
    if (CConsolidatedError::IsSuccessful(error)) {
        error = readRegister(deviceEntry, pciSubClassCode,
                             "Could not get PCI SubClassCode in AhciController::Populate");
    }
    if (CConsolidatedError::IsSuccessful(error)) {
        error = readRegister(deviceEntry, pciSubSystemId,
                             "Could not get PCI SubSystem Id in AhciController::Populate");
    }
    if (CConsolidatedError::IsSuccessful(error)) {
        error = readRegister(deviceEntry, pciSubVendorId,
                             "Could not get PCI Sub Vendor Id in AhciController::Populate");
    }
    return error;
}

CConsolidatedError AhciController::createPorts(DeviceLocatorEntry* deviceEntry) {
    CConsolidatedError error;
    // Needs a successful AHCI information reply, which Populate ensures by returning early
    // otherwise.
    DWORD implemented = Platform::ReadLe32(ahciInfo->GetAhciInfo() + PORTS_IMPLEMENTED_OFFSET);
    for (unsigned number = 0; number < MAX_PORTS; ++number) {
        // Bit n stands for port n: a register value of 0x00000005 creates ports 0 and 2 and skips
        // the rest.
        if ((implemented & (1u << number)) == 0) {
            continue;
        }
        auto port = std::make_unique<AhciPort>();
        error = port->Populate(deviceEntry, static_cast<UCHAR>(number));
        // The failed port is discarded with its unique_ptr, but ports added before it remain in
        // the list.
        if (CConsolidatedError::IsError(error)) {
            return error;
        }
        ports.push_back(std::move(port));
    }
    return error;
}

void AhciController::createPortDisks(DeviceLocatorEntry* deviceEntry) {
    for (const auto& port : ports) {
        // The cast is unchecked and relies on ports holding AhciPort objects, which is what
        // createPorts puts there.
        const auto& ahciPort = static_cast<const AhciPort&>(*port);
        if (!ahciPort.HasDevice()) {
            continue;
        }
        auto disk = std::make_unique<AhciDisk>();
        // A disk that fails ends the port disks without failing the controller.
        CConsolidatedError diskError =
            disk->Populate(deviceEntry, ahciPort.GetPortNumber(), ahciPort.GetTarget(), this);
        // With devices on ports 0, 1 and 4 and a failure on port 1, the list gets the disk of port
        // 0 and port 4 is not tried.
        if (CConsolidatedError::IsError(diskError)) {
            return;
        }
        disks.push_back(std::move(disk));
    }
}

CConsolidatedError AhciController::CheckConfiguration() {
    CConsolidatedError error;
    auto mismatch = [&error](const char* message) {
        error.SetError(CConsolidatedError::ZUL_ERROR_INVALID_STATE, message);
        return error;
    };
    // A controller whose population never read the configuration has nothing to compare.
    if (configGroup == nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_INVALID_STATE);
        return error;
    }
    if (configGroup->GetNumArrays() != arrays.size()) {
        return mismatch("Array mismatch");
    }
    if (configGroup->GetNumRaidDevs() != volumes.size()) {
        return mismatch("volume mismatch");
    }
    std::size_t raidDisks = 0;
    for (const auto& disk : disks) {
        raidDisks += disk->HasRaidRecord() ? 1 : 0;
    }
    if (configGroup->GetNumDisks() != raidDisks) {
        return mismatch("disk count mismatch");
    }
    for (const auto& array : arrays) {
        DWORD members = 0;
        for (const auto& disk : disks) {
            members +=
                disk->GetArray() != nullptr && disk->GetArray()->GetHandle() == array->GetHandle() ? 1 : 0;
        }
        if (members != 0 && members < array->GetArrayGroup()->GetNumDisks()) {
            return mismatch(nullptr);
        }
        DWORD onArray = 0;
        for (const auto& volume : volumes) {
            onArray += volume->GetArray() != nullptr && volume->GetArray()->GetHandle() == array->GetHandle()
                           ? 1
                           : 0;
        }
        if (volumes.empty() || onArray == 0) {
            return mismatch(nullptr);
        }
    }
    return error;
}
