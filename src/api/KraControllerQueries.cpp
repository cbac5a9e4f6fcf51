#include "KraControllerQueries.h"

#include "ApiHandles.h"
#include "BoundedText.h"
#include "ControllerList.h"
#include "HandleList.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "KraRaidQueries.h"
#include "RaidVersionView.h"

#include "ioctl/CIoctlRaidCfgSetters.h"
#include "model/AhciController.h"
#include "model/NvmeController.h"
#include "platform/ByteOrder.h"
#include "platform/SystemMetrics.h"

#include <cstring>
#include <vector>

namespace {

using Error = CConsolidatedError;
using View = RaidVersionView;

// Positions in a PCI configuration header.
constexpr DWORD PCI_VENDOR = 0, PCI_DEVICE = 2, PCI_REVISION = 8, PCI_SUBCLASS = 10,
                PCI_SUBSYSTEM_VENDOR = 44, PCI_SUBSYSTEM = 46, PCI_HEADER_READ = 48;

// PCI subclasses of mass-storage controllers that are RAID controllers.
constexpr std::uint8_t SUBCLASS_RAID = 4, SUBCLASS_SATA = 7;

// Feature bits of the version records.
constexpr unsigned F1_TWO_TB_DISKS = 26, F1_COMMON_BIT_25 = 25, F1_TWO_TB_VOLUMES = 29;
// Both bits lie in the second feature word but are read from different records: bit 0 from the
// option ROM, bit 3 from the driver.
constexpr unsigned F2_DISABLE_ESATA_SPANNING = 0, F2_ENABLE_COERCION = 3;
constexpr unsigned F3_UNLOCK = 0, F3_LOCATE_LED = 1, F3_ZPODD = 3, F3_ROHI = 5, F3_READ_PATROL = 6,
                   F3_REMOVE_DISK = 11;

std::uint32_t bitOf(std::uint32_t word, unsigned bit) {
    return (word >> bit) & 1u;
}

// A configuration field read with its own request; 0 when the read fails.
template <typename Request> DWORD readPolicy(const Controller& controller) {
    Request request(controller.GetEntry());
    request.SetAutoVerify(true);
    // GetValue is read only after a successful request. The caller cannot tell a failed read from
    // a policy value of 0.
    if (Error::IsError(request.Invoke())) {
        return 0;
    }
    return request.GetValue();
}

_ZUL_HardwareVersion identityOfAhci(const AhciController& controller) {
    _ZUL_HardwareVersion identity{};
    identity.vendorId = controller.GetPciVendorId()->GetValue();
    identity.deviceId = controller.GetPciDeviceId()->GetValue();
    identity.subSystemId = controller.GetPciSubSystemId()->GetValue();
    identity.hardwareRevisionId = static_cast<std::uint8_t>(controller.GetPciHardwareRevId()->GetValue());
    identity.subClassCode = static_cast<std::uint8_t>(controller.GetPciSubClassCode()->GetValue());
    identity.subVendorId = controller.GetPciSubVendorId()->GetValue();
    return identity;
}

// From the PCI configuration header of the controller dictionary; zeros when
// the dictionary holds no header that long.
_ZUL_HardwareVersion identityOfDictionary(const DictionaryRaidController& controller) {
    _ZUL_HardwareVersion identity{};
    DWORD size = 0;
    const BYTE* header = controller.GetDictionary() != nullptr
                             ? controller.GetDictionary()->GetPciConfiguration(&size)
                             : nullptr;
    if (header == nullptr || size < PCI_HEADER_READ) {
        return identity;
    }
    identity.vendorId = Platform::ReadLe16(header + PCI_VENDOR);
    identity.deviceId = Platform::ReadLe16(header + PCI_DEVICE);
    identity.hardwareRevisionId = header[PCI_REVISION];
    identity.subClassCode = header[PCI_SUBCLASS];
    identity.subVendorId = Platform::ReadLe16(header + PCI_SUBSYSTEM_VENDOR);
    identity.subSystemId = Platform::ReadLe16(header + PCI_SUBSYSTEM);
    return identity;
}

// The kind must match the object's real class, because the downcasts are static and unchecked. A
// kind without a case would leave type, identity and family at the zeros of the cleared record.
void fillClassPart(const Controller& controller, _KRA_ControllerInfo* info) {
    switch (controller.GetKind()) {
    case ControllerKind::Ahci: {
        const auto& ahci = static_cast<const AhciController&>(controller);
        // Provisional: fillVersions takes it back when the feature bit is missing. The other kinds
        // keep 0.
        info->readPatrolSupport = 1;
        info->readPatrolEnabled = readPolicy<CIoctlRaidCfg_GetPatrolPolicy>(controller);
        info->controllerType = KraControllerTypeAhci;
        info->hardwareVer = identityOfAhci(ahci);
        // Reads the device id just stored, so hardwareVer has to be assigned first.
        info->controllerFamily = IsSecondarySataController(info->hardwareVer.deviceId)
                                     ? KraControllerFamilySecondarySata
                                     : KraControllerFamilySata;
        break;
    }
    case ControllerKind::Nvme:
        info->controllerType = KraControllerTypeNvme;
        info->hardwareVer = identityOfDictionary(static_cast<const DictionaryRaidController&>(controller));
        info->controllerFamily = KraControllerFamilyOther;
        break;
    case ControllerKind::Spanning:
        info->controllerType = KraControllerTypeSpanning;
        info->hardwareVer = identityOfDictionary(static_cast<const DictionaryRaidController&>(controller));
        info->controllerFamily = KraControllerFamilySpanning;
        break;
    }
}

void fillVersions(const View& driver, const View& optionRom, _KRA_ControllerInfo* info) {
    driver.VersionText(info->driverVer, sizeof info->driverVer);
    optionRom.VersionText(info->prebootManagerVer, sizeof info->prebootManagerVer);
    info->driverVersionInfo = driver.VersionInfo();
    info->preBootMgrVersionInfo = optionRom.VersionInfo();
    info->prebootManagerLoaded = 0;
    info->twoTbVolumePrebootSupport =
        View::InBoth(driver, optionRom, View::OFFSET_FEATURES1, F1_TWO_TB_VOLUMES);
    info->twoTbDiskPrebootSupport = View::InBoth(driver, optionRom, View::OFFSET_FEATURES1, F1_TWO_TB_DISKS);
    info->commonFeatureBit25 = View::InBoth(driver, optionRom, View::OFFSET_FEATURES1, F1_COMMON_BIT_25);
    info->rohiSupport = View::InBoth(driver, optionRom, View::OFFSET_FEATURES3, F3_ROHI);
    info->disableESataSpanning = bitOf(optionRom.Features2(), F2_DISABLE_ESATA_SPANNING);
    if (!View::InBoth(driver, optionRom, View::OFFSET_FEATURES3, F3_READ_PATROL)) {
        info->readPatrolSupport = 0;
    }
}

// These values do not depend on feature bits. Only the cache policy flag and the port count look
// at the controller.
void fillConstantFlags(const Controller& controller, _KRA_ControllerInfo* info) {
    info->xorSupported = 0;
    info->nvsramSupported = 0;
    info->phyLocateSupport = 1;
    info->phyRemoveDiskSupport = 1;
    info->diskUnlockSupport = 0;
    info->assignStoragePoolSupport = 0;
    info->markAsNormalSupport = 1;
    info->volumeDeleteSupport = 1;
    info->arrayCreateSupport = 0;
    info->raidLevelModifySupport = 1;
    info->volumeRenameSupport = 1;
    info->addDisksToArraySupport = 1;
    info->volumeSetCachePolicySupport = controller.GetKind() == ControllerKind::Nvme ? 0 : 1;
    info->volumeCancelVerifySupport = 1;
    info->totalNumberOfPorts = static_cast<std::uint32_t>(controller.GetPorts().size());
}

// Unlike the flags from InBoth, these ignore the option ROM. Bit 26 of the first word thus feeds
// two fields: if only the driver has it, supportsTwoTbDisks is 1 and twoTbDiskPrebootSupport is 0.
void fillDriverOnlyFlags(const View& driver, _KRA_ControllerInfo* info) {
    info->supportsUnlock = bitOf(driver.Features3(), F3_UNLOCK);
    info->supportsLocateLed = bitOf(driver.Features3(), F3_LOCATE_LED);
    info->supportsRemoveDisk = bitOf(driver.Features3(), F3_REMOVE_DISK);
    info->enableCoercion = bitOf(driver.Features2(), F2_ENABLE_COERCION);
    info->supportsZpodd = bitOf(driver.Features3(), F3_ZPODD);
    info->supportsTwoTbDisks = bitOf(driver.Features1(), F1_TWO_TB_DISKS);
}

} // namespace

CConsolidatedError fillControllerInfo(Session* session, const Controller& controller,
                                      _KRA_ControllerInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->controllerHandle = controller.GetHandle();
    info->markAsSpareSupport = 1;
    info->isCleanBoot = Platform::GetSystemMetrics(Platform::SYSTEM_METRIC_CLEAN_BOOT) != 0 ? 1 : 0;

    fillClassPart(controller, info);
    CopyBoundedText(info->controllerName, info->controllerType == KraControllerTypeSpanning
                                              ? SPANNING_CONTROLLER_NAME
                                              : ControllerListNameOf(info->hardwareVer.deviceId));
    info->supportsRaid = info->hardwareVer.subClassCode == SUBCLASS_RAID ||
                                 info->hardwareVer.subClassCode == SUBCLASS_SATA ||
                                 info->controllerType == KraControllerTypeNvme ||
                                 info->controllerType == KraControllerTypeSpanning
                             ? 1
                             : 0;
    info->raidInfoHandle = ApiHandles::RaidInfoOf(controller);
    info->prebootType = controller.GetPrebootDriverType();

    if (controller.GetRaidDriverVersion() == nullptr) {
        return KraErrors::Make(Error::IOCTL_ERROR_CALL_FAILED);
    }
    View driver = View::DriverOf(controller);
    View optionRom = View::OptionRomOf(controller);
    fillVersions(driver, optionRom, info);

    std::uint32_t levels = 0;
    GetControllerRaidLevels(controller, &levels);
    if ((levels & (Raid1 | Raid10 | Raid5)) == 0) {
        info->markAsSpareSupport = 0;
    }
    fillConstantFlags(controller, info);

    _KRA_RaidInfo raidInfo;
    Error error = internalKraRaidInfo(session, info->raidInfoHandle, &raidInfo);
    if (Error::IsError(error)) {
        error.AddDebugInformation("Could not get RaidInfo values from Raidinfo Handle");
        return error;
    }
    info->totalSupportedDisks = raidInfo.maxRaidDisksSupported;
    fillDriverOnlyFlags(driver, info);
    info->rohiEnabled = readPolicy<CIoctlRaidCfg_GetROHIPolicy>(controller);
    return Error();
}

CConsolidatedError internalKraGetControllerHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL parameter passed into internalKraGetControllerHandles");
    }
    // Gathered first because FillWhole decides on the total. With three controllers and a count of
    // 2, nothing is written, the count becomes 3 and the out-of-memory code is returned.
    std::vector<DWORD> handles;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        handles.push_back(controller->GetHandle());
    }
    return HandleList::FillWhole(handles, handleList, handleCount, Error::GENERAL_ERROR_OUT_OF_MEMORY,
                                 "Insufficient handle count passed into get controller handles\n");
}

CConsolidatedError internalKraGetControllerInfo(Session* session, DWORD controllerHandle,
                                                _KRA_ControllerInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraGetControllerInfo");
    }
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        if (controller->GetHandle() == controllerHandle) {
            return fillControllerInfo(session, *controller, info);
        }
    }
    return KraErrors::InvalidHandle("internalKraGetControllerInfo", controllerHandle);
}

// The lambda captures by reference, so the new count reaches the caller through the same pointer
// that brought the capacity in.
_KRA_Error KraGetControllerHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetControllerHandles(session, handleList, handleCount);
    });
}

_KRA_Error KraGetControllerInfo(DWORD sessionId, DWORD controllerHandle, _KRA_ControllerInfo* info) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetControllerInfo(session, controllerHandle, info);
    });
}
