#include "DriveManagement.h"

#include "StorageManagement.h"
#include "VyreException.h"

#include "platform/ByteOrder.h"

#include <utility>

namespace ZUL {
namespace {

// Largest drive count whose entries fit the controller request.
constexpr std::uint32_t maximumDrives =
    (DriveManagement::ControllerRequestSize - FrameEntriesOffset) / DriveInfoEntrySize;

// The one entry of a single-drive reply, or null when the reply lists no drive.
template <typename Request> const std::uint8_t* singleEntryOf(const Request& request) {
    // The reply must reach byte 34, where the entries start, before the count in front of them may
    // be read.
    if (!request.ReplyHolds(FrameEntriesOffset)) {
        throw ZUL_VYRE_EXCEPTION_CODE("Single drive information reply does not hold its drive count.",
                                      ERROR_INVALID_DATA);
    }
    // A count above one is accepted, but only the first entry is used.
    if (Platform::ReadLe16(request.GetBuffer() + FrameCountOffset) == 0) {
        return nullptr;
    }
    // With one entry the reply must hold 201 bytes: 34 before the entry and 167 for the entry
    // itself.
    if (!request.ReplyHolds(DriveInfoSize(1))) {
        throw ZUL_VYRE_EXCEPTION_CODE("Single drive information reply does not hold the drive's entry.",
                                      ERROR_INVALID_DATA);
    }
    return request.GetBuffer() + FrameEntriesOffset;
}

// The host part of a drive's SCSI address: the ordinal of the controller's device handle, cut to
// its low eight bits.
std::uint8_t hostOf(const Controller& controller) {
    return static_cast<std::uint8_t>(controller.GetDeviceHandle()->GetOrdinal());
}

} // namespace

DriveManagement::DriveManagement() = default;

// The explicit clears set the order. Left to the language, members are destroyed in reverse order
// of declaration, so secondDrives_ would go first.
DriveManagement::~DriveManagement() {
    drives_.clear();
    secondDrives_.clear();
}

std::unique_ptr<VyreIoctl<GET_DRIVE_INFO_VYRE_MGMT_IOCTL>>
DriveManagement::InvokeGetAllDrivesInfoIoctl(DeviceHandle* device, unsigned size) const {
    // A returned request means that the exchange took place, not that the driver agreed: a refusal
    // shows only in the request's status. The caller picks the size and so how many entries the
    // reply can hold.
    return ZUL_SEND_REQUEST(VyreIoctl<GET_DRIVE_INFO_VYRE_MGMT_IOCTL>,
                            "Unable to retrieve drive information. IOCTL was unsuccessful.", device, size);
}

std::unique_ptr<GetDriveInfoForController>
DriveManagement::InvokeGetDriveInfoForControllerIoctl(DeviceHandle* device, const _zul_guid& controller,
                                                      unsigned size) const {
    return ZUL_SEND_REQUEST(GetDriveInfoForController,
                            "Unable to retrieve drive information for controller. IOCTL was unsuccessful.",
                            device, controller, size);
}

std::unique_ptr<GetDriveInfoForArray> DriveManagement::InvokeGetDriveInfoForArrayIoctl(DeviceHandle* device,
                                                                                       const _zul_guid& array,
                                                                                       unsigned size) const {
    return ZUL_SEND_REQUEST(GetDriveInfoForArray,
                            "Unable to retrieve drive information for array. IOCTL was unsuccessful.", device,
                            array, size);
}

std::unique_ptr<GetSingleDriveInfoIoctl>
DriveManagement::InvokeGetSingleDriveInfoIoctl(DeviceHandle* device, const _zul_guid& drive) const {
    return ZUL_SEND_REQUEST(GetSingleDriveInfoIoctl,
                            "Unable to retrieve single drive information. IOCTL was unsuccessful.", device,
                            drive);
}

std::unique_ptr<ActivateDriveLedIoctl> DriveManagement::InvokeActivateDriveLedIoctl(DeviceHandle* device,
                                                                                    const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(ActivateDriveLedIoctl, "Unable to activate drive LED. IOCTL was unsuccessful.",
                            device, drive);
}

std::unique_ptr<ClearDriveMetadataIoctl>
DriveManagement::InvokeClearDriveMetadataIoctl(DeviceHandle* device, const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(ClearDriveMetadataIoctl,
                            "Unable to clear drive metadata. IOCTL was unsuccessful.", device, drive);
}

std::unique_ptr<MarkDriveAsNormalIoctl>
DriveManagement::InvokeMarkDriveAsNormalIoctl(DeviceHandle* device, const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(MarkDriveAsNormalIoctl, "Unable to mark drive as normal. IOCTL was unsuccessful.",
                            device, drive);
}

std::unique_ptr<MarkDriveAsSpareIoctl> DriveManagement::InvokeMarkDriveAsSpareIoctl(DeviceHandle* device,
                                                                                    const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(MarkDriveAsSpareIoctl, "Unable to mark drive as spare. IOCTL was unsuccessful.",
                            device, drive);
}

std::unique_ptr<RemoveDriveIoctl> DriveManagement::InvokeRemoveDriveIoctl(DeviceHandle* device,
                                                                          const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(RemoveDriveIoctl, "Unable to remove drive. IOCTL was unsuccessful.", device,
                            drive);
}

std::unique_ptr<ResetSmartEventIoctl> DriveManagement::InvokeResetSmartEventIoctl(DeviceHandle* device,
                                                                                  const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(ResetSmartEventIoctl, "Unable to reset SMART event. IOCTL was unsuccessful.",
                            device, drive);
}

std::unique_ptr<SetWriteCacheOnDriveIoctl>
DriveManagement::InvokeSetWriteCacheOnDriveIoctl(DeviceHandle* device, const _zul_guid& drive, bool enable) {
    return ZUL_SEND_REQUEST(SetWriteCacheOnDriveIoctl,
                            "Unable to set drive write cache. IOCTL was unsuccessful.", device, drive,
                            SwitchFlag(enable));
}

std::unique_ptr<UnmarkSpareDriveIoctl> DriveManagement::InvokeUnmarkSpareDriveIoctl(DeviceHandle* device,
                                                                                    const _zul_guid& drive) {
    return ZUL_SEND_REQUEST(UnmarkSpareDriveIoctl, "Unable to unmark spare drive. IOCTL was unsuccessful.",
                            device, drive);
}

// No length is passed, so the caller must have checked that the whole entry lies inside the reply.
// The SCSI address is not set here: GetAllDrivesInfo and PerDriveFallback add it afterwards
// because it depends on the drive's place in their list.
std::unique_ptr<Drive> DriveManagement::RecordOf(const std::uint8_t* entry, const Controller& controller) {
    auto drive = std::make_unique<Drive>(entry);
    drive->SetControllerIdentifier(controller.GetIdentifier());
    return drive;
}

DriveList DriveManagement::GetAllDrivesInfo(Controller& controller) {
    DeviceHandle* device = controller.GetDeviceHandle().get();
    auto request =
        InvokeGetDriveInfoForControllerIoctl(device, controller.GetIdentifier(), ControllerRequestSize);
    DriveList drives;
    if (request->GetStatus() == ZulStatusSuccess) {
        if (!request->ReplyHolds(FrameEntriesOffset)) {
            throw ZUL_VYRE_EXCEPTION_CODE("Drive information reply does not hold its drive count.",
                                          ERROR_INVALID_DATA);
        }
        const std::uint8_t* reply = request->GetBuffer();
        std::uint16_t count = Platform::ReadLe16(reply + FrameCountOffset);
        if (count > maximumDrives) {
            throw ZUL_VYRE_EXCEPTION(
                "Drives count retrieved from the driver is grater than maximum supported.");
        }
        drives.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            if (!request->ReplyHolds(DriveInfoSize(i + 1u))) {
                throw ZUL_VYRE_EXCEPTION_CODE("Drive information reply does not hold the drive's entry.",
                                              ERROR_INVALID_DATA);
            }
            auto drive = RecordOf(reply + DriveInfoSize(i), controller);
            drive->SetScsi(Drive::AddressFor(hostOf(controller), drive->GetKind(), drive->GetPort(), i));
            drives.push_back(std::move(drive));
        }
        return drives;
    }
    if (request->GetStatus() == ZulStatusBufferTooSmall) {
        PerDriveFallback(controller, drives);
        return drives;
    }
    throw ZUL_ZUL_EXCEPTION(
        "Unable to retrieve drive information for controller. IOCTL completed with error.",
        request->GetStatus());
}

void DriveManagement::PerDriveFallback(Controller& controller, DriveList& drives) {
    auto* storage = dynamic_cast<StorageManagement*>(this);
    if (storage == nullptr) {
        throw ZUL_VYRE_EXCEPTION(
            "DriveManagement was not instantiated in StorageManagement context. This indicates "
            "implementation error.");
    }
    DeviceHandle* device = controller.GetDeviceHandle().get();
    std::vector<_zul_guid> identifiers = storage->GetDriveIdentifiers(device);
    drives.reserve(identifiers.size());
    DriveManagement& driveManagement = *storage;
    for (const _zul_guid& identifier : identifiers) {
        try {
            auto single = driveManagement.InvokeGetSingleDriveInfoIoctl(device, identifier);
            if (single->GetStatus() != ZulStatusSuccess) {
                throw ZUL_ZUL_EXCEPTION(
                    "Unable to retrieve single drive information. IOCTL completed with error.",
                    single->GetStatus());
            }
            // A reply without an entry names no drive: skipped like status 264.
            const std::uint8_t* entry = singleEntryOf(*single);
            if (entry == nullptr) {
                continue;
            }
            auto drive = RecordOf(entry, controller);
            auto index = static_cast<std::uint32_t>(drives.size());
            drive->SetScsi(Drive::AddressFor(hostOf(controller), drive->GetKind(), drive->GetPort(), index));
            drives.push_back(std::move(drive));
        } catch (const ZulException& failure) {
            if (failure.GetCode() != ZulStatusDriveSkipped) {
                throw;
            }
        }
    }
}

std::unique_ptr<Drive> DriveManagement::GetSingleDriveInfo(Controller& controller,
                                                           const _zul_guid& drive) const {
    auto request = InvokeGetSingleDriveInfoIoctl(controller.GetDeviceHandle().get(), drive);
    if (request->GetStatus() != ZulStatusSuccess) {
        throw ZUL_ZUL_EXCEPTION("Unable to retrieve single drive information. IOCTL completed with error.",
                                request->GetStatus());
    }
    const std::uint8_t* entry = singleEntryOf(*request);
    if (entry == nullptr) {
        throw ZUL_VYRE_EXCEPTION("Single drive information retrieved without a drive.");
    }
    return RecordOf(entry, controller);
}

void DriveManagement::RefreshDriveMap(Controller& controller, DriveMap& drives) {
    // The whole list is fetched before the map is touched, so a failed request cannot leave it
    // half filled.
    DriveList found = GetAllDrivesInfo(controller);
    for (std::unique_ptr<Drive>& drive : found) {
        _zul_guid identifier = drive->GetIdentifier();
        // When the key exists, try_emplace does not move from its argument: the new record stays
        // in the list and is freed with it, while pointers to the record already in the map stay
        // valid. If the list names an identifier twice, the first record wins. Nothing is removed
        // from the map.
        drives.try_emplace(identifier, std::move(drive));
    }
}

} // namespace ZUL
