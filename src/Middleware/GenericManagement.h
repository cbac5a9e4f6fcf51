// Identifier queries: the identifiers of the controllers, drives, volumes and
// arrays that a controller device's driver knows.
#pragma once

#include "Ioctl.h"
#include "ManagementRequests.h"
#include "ObjectRequests.h"
#include "ZulTypes.h"

#include <memory>
#include <vector>

namespace ZUL {

// Identifier requests about the objects of one controller, array or volume. Their
// 49 bytes hold the count of the reply, not the identifiers.
using GetDriveIdentifiersForVolumeIoctl = ScopedIoctl<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL, ZulScopeVolume>;
using GetDriveIdentifiersForArrayIoctl = ScopedIoctl<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL, ZulScopeArray>;
using GetDriveIdentifiersForControllerIoctl =
    ScopedIoctl<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL, ZulScopeController>;
using GetVolumeIdentifiersForArrayIoctl = ScopedIoctl<GET_VOLUME_IDENTIFIERS_MGMT_IOCTL, ZulScopeArray>;
using GetVolumeIdentifiersForControllerIoctl =
    ScopedIoctl<GET_VOLUME_IDENTIFIERS_MGMT_IOCTL, ZulScopeController>;
using GetArrayIdentifiersForControllerIoctl =
    ScopedIoctl<GET_ARRAY_IDENTIFIERS_MGMT_IOCTL, ZulScopeController>;

class GenericManagement {
public:
    GenericManagement();
    virtual ~GenericManagement();

    // Whole-device lists, two calls: the first must be refused with status 4 and
    // report the count, the second is sized for it. The returned request's status
    // is left to the caller.
    virtual std::unique_ptr<VyreIoctl<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL>>
    InvokeGetDriveIdentifiersIoctl(DeviceHandle* device) const;
    virtual std::unique_ptr<GetDriveIdentifiersForVolumeIoctl>
    InvokeGetDriveIdentifiersForVolumeIoctl(DeviceHandle* device, const _zul_guid& volume) const;
    virtual std::unique_ptr<GetDriveIdentifiersForArrayIoctl>
    InvokeGetDriveIdentifiersForArrayIoctl(DeviceHandle* device, const _zul_guid& array) const;
    virtual std::unique_ptr<GetDriveIdentifiersForControllerIoctl>
    InvokeGetDriveIdentifiersForControllerIoctl(DeviceHandle* device, const _zul_guid& controller) const;
    virtual std::unique_ptr<VyreIoctl<GET_VOLUME_IDENTIFIERS_MGMT_IOCTL>>
    InvokeGetVolumeIdentifiersIoctl(DeviceHandle* device) const;
    virtual std::unique_ptr<GetVolumeIdentifiersForArrayIoctl>
    InvokeGetVolumeIdentifiersForArrayIoctl(DeviceHandle* device, const _zul_guid& array) const;
    virtual std::unique_ptr<GetVolumeIdentifiersForControllerIoctl>
    InvokeGetVolumeIdentifiersForControllerIoctl(DeviceHandle* device, const _zul_guid& controller) const;
    virtual std::unique_ptr<VyreIoctl<GET_ARRAY_IDENTIFIERS_MGMT_IOCTL>>
    InvokeGetArrayIdentifiersIoctl(DeviceHandle* device) const;
    virtual std::unique_ptr<GetArrayIdentifiersForControllerIoctl>
    InvokeGetArrayIdentifiersForControllerIoctl(DeviceHandle* device, const _zul_guid& controller) const;
    virtual std::unique_ptr<VyreIoctl<GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL>>
    InvokeGetControllerIdentifiersIoctl(DeviceHandle* device) const;

    // The controllers the device's driver manages, in the driver's order; never
    // empty, never the null identifier. Throws on any failure.
    std::vector<_zul_guid> GetControllerIdentifiers(DeviceHandle* device) const;
    // The drives of the device, in the driver's order; may be empty, never the
    // null identifier. Throws on any failure.
    std::vector<_zul_guid> GetDriveIdentifiers(DeviceHandle* device) const;
};

} // namespace ZUL
