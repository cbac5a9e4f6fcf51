// Drive management: the drive records of the controllers, keyed by drive
// identifier, and the drive action requests.
#pragma once

#include "Controller.h"
#include "DeviceHandle.h"
#include "Drive.h"
#include "Ioctl.h"
#include "ManagementRequests.h"
#include "ObjectRequests.h"
#include "ZulTypes.h"

#include <map>
#include <memory>
#include <vector>

namespace ZUL {

using GetDriveInfoForController = ScopedIoctl<GET_DRIVE_INFO_VYRE_MGMT_IOCTL, ZulScopeController>;
using GetDriveInfoForArray = ScopedIoctl<GET_DRIVE_INFO_VYRE_MGMT_IOCTL, ZulScopeArray>;
// 216 bytes: the reply's one entry lies in bytes 34 to 200.
using GetSingleDriveInfoIoctl = ScopedIoctl<GET_DRIVE_INFO_VYRE_MGMT_IOCTL, ZulScopeDrive>;

// Drive actions: the drive identifier at 32 (48 bytes); the write cache adds
// byte 48, bit 7 the requested state.
using MarkDriveAsSpareIoctl = ObjectIoctl<MARK_AS_SPARE_VYRE_MGMT_IOCTL>;
using UnmarkSpareDriveIoctl = ObjectIoctl<UNMARK_SPARE_VYRE_MGMT_IOCTL>;
using ClearDriveMetadataIoctl = ObjectIoctl<CLEAR_DRIVE_METADATA_VYRE_MGMT_IOCTL>;
using MarkDriveAsNormalIoctl = ObjectIoctl<MARK_DRIVE_AS_NORMAL_VYRE_MGMT_IOCTL>;
using SetWriteCacheOnDriveIoctl = ObjectFlagIoctl<SET_VOLATILE_WRITE_CACHE_ON_DRIVE_VYRE_MGMT_IOCTL>;
using ResetSmartEventIoctl = ObjectIoctl<RESET_SMART_EVENT_VYRE_MGMT_IOCTL>;
using ActivateDriveLedIoctl = ObjectIoctl<ACTIVATE_DRIVE_LED_VYRE_MGMT_IOCTL>;
using RemoveDriveIoctl = ObjectIoctl<REMOVE_DRIVE_VYRE_MGMT_IOCTL>;

// Drive records by identifier; the map owns them.
using DriveMap = std::map<_zul_guid, std::unique_ptr<Drive>>;
using DriveList = std::vector<std::unique_ptr<Drive>>;

class DriveManagement {
public:
    // The size of the drive request of a controller: 784 drives at most.
    static constexpr std::uint32_t ControllerRequestSize = 0x20000;

    DriveManagement();
    // Frees the records of the drive map, then those of the second map.
    virtual ~DriveManagement();
    DriveManagement(const DriveManagement&) = delete;
    DriveManagement& operator=(const DriveManagement&) = delete;

    virtual std::unique_ptr<VyreIoctl<GET_DRIVE_INFO_VYRE_MGMT_IOCTL>>
    InvokeGetAllDrivesInfoIoctl(DeviceHandle* device, unsigned size) const;
    virtual std::unique_ptr<GetDriveInfoForController>
    InvokeGetDriveInfoForControllerIoctl(DeviceHandle* device, const _zul_guid& controller,
                                         unsigned size) const;
    virtual std::unique_ptr<GetDriveInfoForArray>
    InvokeGetDriveInfoForArrayIoctl(DeviceHandle* device, const _zul_guid& array, unsigned size) const;
    virtual std::unique_ptr<GetSingleDriveInfoIoctl>
    InvokeGetSingleDriveInfoIoctl(DeviceHandle* device, const _zul_guid& drive) const;
    virtual std::unique_ptr<ActivateDriveLedIoctl> InvokeActivateDriveLedIoctl(DeviceHandle* device,
                                                                               const _zul_guid& drive);
    virtual std::unique_ptr<ClearDriveMetadataIoctl> InvokeClearDriveMetadataIoctl(DeviceHandle* device,
                                                                                   const _zul_guid& drive);
    virtual std::unique_ptr<MarkDriveAsNormalIoctl> InvokeMarkDriveAsNormalIoctl(DeviceHandle* device,
                                                                                 const _zul_guid& drive);
    virtual std::unique_ptr<MarkDriveAsSpareIoctl> InvokeMarkDriveAsSpareIoctl(DeviceHandle* device,
                                                                               const _zul_guid& drive);
    virtual std::unique_ptr<RemoveDriveIoctl> InvokeRemoveDriveIoctl(DeviceHandle* device,
                                                                     const _zul_guid& drive);
    virtual std::unique_ptr<ResetSmartEventIoctl> InvokeResetSmartEventIoctl(DeviceHandle* device,
                                                                             const _zul_guid& drive);
    virtual std::unique_ptr<SetWriteCacheOnDriveIoctl>
    InvokeSetWriteCacheOnDriveIoctl(DeviceHandle* device, const _zul_guid& drive, bool enable);
    virtual std::unique_ptr<UnmarkSpareDriveIoctl> InvokeUnmarkSpareDriveIoctl(DeviceHandle* device,
                                                                               const _zul_guid& drive);

    // The drives of the controller in the reply's order, each with the
    // controller's identifier and its SCSI address. A reply that does not fit
    // (status 4) falls back to one request per drive identifier. Throws on failure.
    DriveList GetAllDrivesInfo(Controller& controller);
    // One drive of the controller, its SCSI address all zeros.
    std::unique_ptr<Drive> GetSingleDriveInfo(Controller& controller, const _zul_guid& drive) const;
    // The controller's drives into the map; a drive whose identifier is already
    // a key is dropped. On a throw the map is unchanged.
    void RefreshDriveMap(Controller& controller, DriveMap& drives);

    DriveMap& GetDriveMap() { return drives_; }
    const DriveMap& GetDriveMap() const { return drives_; }

private:
    // The record of the entry of a reply, with the controller's identifier and,
    // for index, its SCSI address.
    static std::unique_ptr<Drive> RecordOf(const std::uint8_t* entry, const Controller& controller);
    void PerDriveFallback(Controller& controller, DriveList& drives);

    DriveMap drives_;
    DriveMap secondDrives_;
};

} // namespace ZUL
