/*
 * Answers the C API's questions about disks: the list of their handles and a filled record for one
 * handle. The exported functions run their internal counterpart inside RunKraFrame, which supplies
 * the session. A record is built in layers by fillEndDeviceInfo: controller info and legacy
 * address first, then the disk's RAID record, then what the AHCI, NVMe or spanning kind of disk
 * adds, then usage, state and the remaining details. Later layers read or overwrite fields of
 * earlier ones, so their order matters. An error skips dependent steps but is returned only after
 * the rest is filled.
 */
#include "KraEndDeviceQueries.h"

#include "BoundedText.h"
#include "DiskStateRules.h"
#include "HandleList.h"
#include "IdentifyView.h"
#include "KraControllerQueries.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "LegacyAddressLookup.h"
#include "PortView.h"

#include "model/NvmeDisk.h"
#include "platform/ByteOrder.h"

#include <cstring>
#include <string>

namespace {

using Error = CConsolidatedError;

// Host byte of a spanning disk that keeps it from being filled as a linked disk in
// fillEndDeviceInfo.
constexpr std::uint8_t NO_HOST = 255;

// The models of the dual-drive card, whose two drives carry the serial number
// of the card with "-A"/"-1" and "-B"/"-2" after it. These are the names this
// library has always been given for the card.
constexpr const char* DUAL_DRIVE_CARD_MODELS[] = {"Quarn NVMe Duo QD2", "Quarn NVMe Duo QD4"};

// Identify words and bits the record reads.
constexpr unsigned NCQ_SUPPORTED_BIT = 8;
constexpr std::uint16_t NCQ_DEPTH_MASK = 0x1F;
constexpr unsigned SECURITY_SUPPORTED_BIT = 0, SECURITY_ENABLED_BIT = 1, SECURITY_LEVEL_MAXIMUM_BIT = 8;
constexpr unsigned COMMAND_SECURITY_BIT = 1;
// A disk record's partition word: byte 1 says there is a partition, byte 2 its table type.
constexpr unsigned DISK_WORD_PARTITIONS = 56;
constexpr DWORD FLAG_METADATA_SPACE = 1u << 30;

// Picks one byte of a packed word: of 0x01020300, shift 24 gives 1, shift 16 gives 2 and shift 8
// gives 3.
std::uint8_t byteOf(DWORD value, unsigned shift) {
    return static_cast<std::uint8_t>((value >> shift) & 0xFF);
}

bool isDualDriveCard(const char* model) {
    for (const char* card : DUAL_DRIVE_CARD_MODELS) {
        if (std::strstr(model, card) != nullptr) {
            return true;
        }
    }
    return false;
}

// Step 9: which drive of a dual-drive card the disk is.
void setDualDriveFlags(_KRA_EndDeviceInfo* info) {
    if (!isDualDriveCard(info->model)) {
        return;
    }
    std::size_t length = strnlen(info->serialNo, sizeof info->serialNo);
    // The length test keeps the index from going below 0. In "S12-A" the length is 5, index 3
    // holds the dash and index 4 the A, which sets isx8A.
    if (length < 2 || info->serialNo[length - 2] != '-') {
        return;
    }
    char last = info->serialNo[length - 1];
    if (last == 'A' || last == '1') {
        info->isx8A = 1;
    } else if (last == 'B' || last == '2') {
        info->isx8B = 1;
    }
}

// Builds the host, bus, target and lun bytes from the disk's packed address, where they stand in
// that order from the top. For some controllers and sessions part of them comes from elsewhere.
void setLegacyAddress(Session* session, const Controller& controller, const Disk& disk,
                      const _KRA_ControllerInfo& controllerInfo, _KRA_EndDeviceInfo* info) {
    _ZUL_ScsiAddress& address = info->endDeviceAddress.scsiAddress;
    address.bus = byteOf(disk.GetAddress(), 16);
    address.target = byteOf(disk.GetAddress(), 8);
    address.lun = byteOf(disk.GetAddress(), 0);
    // On a spanning controller host and bus come from the second address and the target from the
    // RAID record; without a record the target taken above stands.
    if (controllerInfo.controllerType == KraControllerTypeSpanning) {
        address.host = byteOf(disk.GetAddress2(), 24);
        address.bus = byteOf(disk.GetAddress2(), 16);
        if (disk.HasRaidRecord()) {
            address.target = disk.GetRaidDiskGroup()->GetAddressByte1();
        }
    } else if (!session->HasTwoSataControllers() && !session->HasNvmeOrSpanning()) {
        // Only with no second SATA controller and no NVMe or spanning one is the host byte of the
        // disk's own address used; otherwise the controller's index stands in for it.
        address.host = byteOf(disk.GetAddress(), 24);
    } else {
        address.host = byteOf(controller.GetIndex(), 0);
    }
}

// Must run before fillFromLinkedDisk, which multiplies the blockTotal and blockSize set here.
void fillFromRaidRecord(CIoctlRaidDiskGroup& record, _KRA_EndDeviceInfo* info) {
    record.GetSerialNumber(info->serialNo, sizeof info->serialNo);
    info->blockSize = record.GetBlockSize();
    info->blockTotal = record.GetTotalBlocks();
    info->blockFree = record.GetFreeBlocks() * record.GetBlockSize();
    info->isR10A = record.GetIsR10A() ? 1 : 0;
    info->isR10B = record.GetIsR10B() ? 1 : 0;
    info->systemDisk = record.IsSystemDisk() ? 1 : 0;
    info->isVekConnected = record.IsVekConnected() ? 1 : 0;
}

// Step 6. Returns true when it set the write-cache policy.
bool fillFromAhciDisk(const AhciDisk& disk, const _KRA_ControllerInfo& controllerInfo,
                      _KRA_EndDeviceInfo* info) {
    info->locateLEDSupport = controllerInfo.supportsLocateLed;
    info->removeDiskSupport = controllerInfo.supportsRemoveDisk;
    info->isPrebootVisible = 1;
    IdentifyView identify(disk);
    if (!identify.Present()) {
        return false;
    }
    CIoctlRaidDiskGroup* record = disk.GetRaidDiskGroup();
    info->diskType = KraDiskTypeSata;
    if (identify.IsPacketDevice()) {
        info->totalSize = 0;
    } else {
        // The block size comes from the RAID record, so without one the size is 0. With 512-byte
        // blocks, 1953525168 sectors give 1000204886016 bytes.
        info->totalSize = identify.Sectors() * (record != nullptr ? record->GetBlockSize() : 0);
    }
    CopyBoundedText(info->serialNo, disk.GetIdentify()->GetSerialNumber());
    CopyBoundedText(info->model, identify.Text(IdentifyView::WORD_MODEL, IdentifyView::MODEL_WORDS).c_str());
    CopyBoundedText(info->firmware,
                    identify.Text(IdentifyView::WORD_FIRMWARE, IdentifyView::FIRMWARE_WORDS).c_str());
    if (identify.IsPacketDevice()) {
        info->deviceType = KraEndDeviceTypeNonDiskStorage;
        // With a RAID record and readable controller info, fillEndDeviceInfo afterwards sets the
        // usage again from the record and calls KraGetDiskState.
        info->kraDiskState = KraDiskStateNormal;
        info->systemDisk = 0;
        info->kraDiskUsage = KraDiskUsageUnknown;
        info->usage = KraDiskUsageUnknown;
    } else {
        info->deviceType = KraEndDeviceTypeDisk;
        std::uint16_t sata = identify.Word(IdentifyView::WORD_SATA_CAPABILITIES);
        // 0 and 0xFFFF are the values of an identify word that reports nothing, so the NCQ bit is
        // not read then.
        if (sata != 0 && sata != 0xFFFF &&
            identify.Bit(IdentifyView::WORD_SATA_CAPABILITIES, NCQ_SUPPORTED_BIT)) {
            info->hasNCQSupport = 1;
            // The depth is stored as one less than its value: a stored 31 becomes 32, a stored 0
            // becomes 1.
            info->ncqDepth = (identify.Word(IdentifyView::WORD_QUEUE_DEPTH) & NCQ_DEPTH_MASK) + 1u;
        } else {
            info->hasNCQSupport = 0;
        }
    }
    if (CIoctlMpSpeed* speed = disk.GetDiskSpeed(); PortView::Readable(speed)) {
        info->currentSpeed = Platform::ReadLe16(reinterpret_cast<const BYTE*>(speed->GetSpeed()));
    }
    if (record != nullptr && info->deviceType == KraEndDeviceTypeDisk) {
        info->writeCachePolicy =
            record->IsWriteCacheEnabled() ? KraWriteCachePolicyOn : KraWriteCachePolicyOff;
        return true;
    }
    return false;
}

// Steps 7 and 8: the disks of the NVMe and spanning controllers.
void fillFromLinkedDisk(const LinkedRaidDisk& disk, std::uint32_t diskType, _KRA_EndDeviceInfo* info) {
    // The record is used unchecked; fillEndDeviceInfo calls this only when it is not null.
    CIoctlRaidDiskGroup& record = *disk.GetRaidDiskGroup();
    record.GetSerialNumber(info->serialNo, sizeof info->serialNo);
    char model[41] = {};
    record.GetModelNumber(model);
    CopyBoundedText(info->model, model);
    char firmware[9] = {};
    record.GetFirmwareRevision(firmware);
    CopyBoundedText(info->firmware, firmware);
    // An empty firmware text leaves the type Unknown, whichever kind the caller passed.
    info->diskType = firmware[0] != '\0' ? diskType : KraDiskTypeUnknown;
    // Provisional: the caller's write-cache flag stays false on this path, so the record's setting
    // replaces it.
    info->writeCachePolicy = KraWriteCachePolicyOff;
    info->totalSize = info->blockTotal * info->blockSize;
    info->isSSD = 1;
    info->locateLEDSupport = 1;
    info->removeDiskSupport = 1;
    info->PCISlotNumber = record.GetPciSlotNumber();
    info->SystemIoBusNumber = record.GetSystemIoBusNumber();
    setDualDriveFlags(info);
}

// Adds the link speed of a spanning disk as the raw first word; fillPhyInfoFromNvmeDisk turns the
// same word into a PCIe generation code.
void fillHoxLink(const HoxDisk& disk, _KRA_EndDeviceInfo* info) {
    info->isPrebootVisible = 1;
    GetNVMeLinkCapabilities* link = disk.GetLinkCapabilities();
    if (PortView::Readable(link)) {
        info->currentSpeed = Platform::ReadLe16(reinterpret_cast<const BYTE*>(link->GetLinkCapabilities()));
    }
}

// Step 12: what the RAID record tells beside the states.
void fillRecordDetails(const Disk& disk, CIoctlRaidDiskGroup& record, _KRA_EndDeviceInfo* info) {
    // Runs after KraGetDiskState, since the missing test below reads info->state. Where that call
    // was skipped, state is still 0 and the disk does not count as missing.
    info->ledState = record.GetLedState();
    info->logSectorSize = record.GetBlockSize();
    info->physSectorSize = record.GetPhysBlockSize();
    info->isSSD = record.IsSolidState() ? 1 : 0;
    if (info->state == KraDiskStateMissing) {
        info->locateLEDSupport = 0;
        info->removeDiskSupport = 0;
        return;
    }
    DWORD partitions = record.GetWord(DISK_WORD_PARTITIONS);
    // A word of 0x00010100 has 1 in byte 1 and 1 in byte 2: partitioned, with a GPT table.
    info->hasPartition = byteOf(partitions, 8) == 1 ? 1 : 0;
    info->partitionTableType = byteOf(partitions, 16);
    info->hasSpaceForMetadata = (record.GetDiskStateFlags() & FLAG_METADATA_SPACE) != 0 ? 1 : 0;
    const auto* ahci = dynamic_cast<const AhciDisk*>(&disk);
    if (ahci == nullptr) {
        return;
    }
    IdentifyView identify(*ahci);
    if (!identify.Present()) {
        return;
    }
    // None is the answer unless the security command set is both supported and enabled and the
    // security word says the same; then a clear level bit gives 2 (High) and a set one 3 (Max).
    info->diskSecuritySetting = KraDiskSecurityNone;
    if (identify.Bit(IdentifyView::WORD_COMMANDS_SUPPORTED, COMMAND_SECURITY_BIT) &&
        identify.Bit(IdentifyView::WORD_COMMANDS_ENABLED, COMMAND_SECURITY_BIT) &&
        identify.Bit(IdentifyView::WORD_SECURITY, SECURITY_SUPPORTED_BIT) &&
        identify.Bit(IdentifyView::WORD_SECURITY, SECURITY_ENABLED_BIT)) {
        info->diskSecuritySetting =
            KraDiskSecurityHigh +
            (identify.Bit(IdentifyView::WORD_SECURITY, SECURITY_LEVEL_MAXIMUM_BIT) ? 1 : 0);
    }
}

} // namespace

CConsolidatedError fillEndDeviceInfo(Session* session, const Controller& controller, const Disk& disk,
                                     _KRA_EndDeviceInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->controllerHandle = controller.GetHandle();
    info->endDeviceHandle = disk.GetHandle();

    _KRA_ControllerInfo controllerInfo{};
    // A failure here is kept, not returned at once: identity, address and RAID record data are
    // still filled, while the usage and state steps are skipped.
    Error error = fillControllerInfo(session, controller, &controllerInfo);
    setLegacyAddress(session, controller, disk, controllerInfo, info);

    info->deviceType = KraEndDeviceTypeDisk;
    info->raidInfoHandle = Error::IsSuccessful(error) ? controllerInfo.raidInfoHandle : 0;
    info->arrayHandle = disk.GetArray() != nullptr ? disk.GetArray()->GetHandle() : 0;

    CIoctlRaidDiskGroup* record = disk.GetRaidDiskGroup();
    if (record != nullptr) {
        fillFromRaidRecord(*record, info);
    }
    bool writeCacheSet = false;
    // The host byte tested for spanning disks was set by setLegacyAddress. NVMe and spanning disks
    // without a RAID record match no branch and keep the basic fields.
    if (const auto* ahci = dynamic_cast<const AhciDisk*>(&disk)) {
        writeCacheSet = fillFromAhciDisk(*ahci, controllerInfo, info);
    } else if (const auto* nvme = dynamic_cast<const NvmeDisk*>(&disk);
               nvme != nullptr && record != nullptr) {
        fillFromLinkedDisk(*nvme, KraDiskTypeNvme, info);
    } else if (const auto* hox = dynamic_cast<const HoxDisk*>(&disk);
               hox != nullptr && record != nullptr && info->endDeviceAddress.scsiAddress.host != NO_HOST) {
        fillFromLinkedDisk(*hox, KraDiskTypeSpanning, info);
        fillHoxLink(*hox, info);
    }
    if (record != nullptr && !writeCacheSet) {
        info->writeCachePolicy =
            record->IsWriteCacheEnabled() ? KraWriteCachePolicyOn : KraWriteCachePolicyOff;
    }
    if (record != nullptr && Error::IsSuccessful(error)) {
        std::uint32_t usage = DiskUsageOfCode(record->GetDiskUsageCode());
        info->usage = usage;
        info->kraDiskUsage = usage;
        // Its error replaces the running one, so a failed state lookup also skips the master disk
        // and read-only mount steps.
        error = KraGetDiskState(session, &disk, info);
    }
    if (record != nullptr) {
        fillRecordDetails(disk, *record, info);
    }
    if (record != nullptr && controllerInfo.controllerType == KraControllerTypeAhci &&
        Error::IsSuccessful(error)) {
        error = getArrayOfDisk(session, disk, &info->isMasterDisk);
        if (Error::IsSuccessful(error)) {
            error = refineDiskUsageForReadOnlyMount(session, controller, disk, info);
        }
    }
    // Done on failure too, with whatever serial number is known. The length is bounded by the
    // array in case the text fills it without a terminator.
    MapLegacyAddressOfDisk(info->endDeviceAddress.scsiAddress,
                           std::string(info->serialNo, strnlen(info->serialNo, sizeof info->serialNo)));
    return error;
}

CConsolidatedError internalKraGetEndDeviceHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    static const HandleList::Texts texts = {nullptr, "Buffer to fill the EndDevice handles was too small",
                                            "Insufficient handle count passed into get enddevice handles\n"};
    return HandleList::FillPerController(
        session, handleList, handleCount, texts,
        [](const Controller& controller) { return HandleList::HandlesOf(controller.GetDisks()); },
        &HandleList::EntryCountBound);
}

CConsolidatedError internalKraGetEndDeviceInfo(Session* session, DWORD endDeviceHandle,
                                               _KRA_EndDeviceInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraGetEndDeviceInfo");
    }
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<Disk>& disk : controller->GetDisks()) {
            if (disk->GetHandle() == endDeviceHandle) {
                return fillEndDeviceInfo(session, *controller, *disk, info);
            }
        }
    }
    // Reached without touching info, unlike the phy query, which clears its record for an unknown
    // handle.
    return KraErrors::InvalidHandle("internalKraGetEndDeviceInfo", endDeviceHandle);
}

_KRA_Error KraGetEndDeviceHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetEndDeviceHandles(session, handleList, handleCount);
    });
}

_KRA_Error KraGetEndDeviceInfo(DWORD sessionId, DWORD endDeviceHandle, _KRA_EndDeviceInfo* info) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetEndDeviceInfo(session, endDeviceHandle, info);
    });
}
