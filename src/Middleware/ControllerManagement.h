// Controller management: the controller records of the opened controller devices.
#pragma once

#include "Controller.h"
#include "DeviceHandle.h"
#include "Ioctl.h"
#include "ManagementRequests.h"
#include "ObjectRequests.h"
#include "ZulTypes.h"

#include <memory>

namespace ZUL {

// Capabilities: the controller identifier at 32; the reply's descriptor count at
// 32 (8 bits) and the descriptors from 33.
using GetControllerCapabilitiesIoctl = ObjectIoctl<GET_CONTROLLER_CAPABILITIES_VYRE_MGMT_IOCTL>;
// The single-controller form of the information request (369 bytes, scope 1).
using GetSingleControllerInfoIoctl = ScopedIoctl<GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL, ZulScopeController>;
// Policies: the controller identifier at 32, the flag byte at 48 (bit 7 = on).
using SetControllerRohiPolicyIoctl = ObjectFlagIoctl<SET_CONTROLLER_ROHI_POLICY_VYRE_MGMT_IOCTL>;
using SetControllerReadPatrolPolicyIoctl = ObjectFlagIoctl<SET_CONTROLLER_READ_PATROL_POLICY_VYRE_MGMT_IOCTL>;

inline constexpr std::uint32_t CapabilitiesCountOffset = 32;
inline constexpr std::uint32_t CapabilitiesDescriptorsOffset = 33;

class ControllerManagement {
public:
    ControllerManagement();
    // Deletes the records of both containers.
    virtual ~ControllerManagement();
    ControllerManagement(const ControllerManagement&) = delete;
    ControllerManagement& operator=(const ControllerManagement&) = delete;

    virtual std::unique_ptr<GetSingleControllerInfoIoctl>
    InvokeGetControllerInfoIoctl(DeviceHandle* device, const _zul_guid& controller) const;
    // All controllers of the device: 34 + 335 n bytes.
    virtual std::unique_ptr<VyreIoctl<GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL>>
    InvokeGetControllerInfoIoctl(DeviceHandle* device, unsigned entries) const;
    virtual std::unique_ptr<GetControllerCapabilitiesIoctl>
    InvokeGetControllerCapabilitiesIoctl(DeviceHandle* device, const _zul_guid& controller) const;
    // The policy requests take the identifier of the device, a controller handle.
    virtual std::unique_ptr<SetControllerReadPatrolPolicyIoctl>
    InvokeSetControllerReadPatrolPolicyIoctl(DeviceHandle* device, bool on) const;
    virtual std::unique_ptr<SetControllerRohiPolicyIoctl>
    InvokeSetControllerRohiPolicyIoctl(DeviceHandle* device, bool on) const;

    // Discovers the controller devices with identifier assignment and adds a
    // record for every controller found. Throws on failure; records added before
    // the failure stay in the container.
    void UpdateControllers(Controllers& controllers);
    // One information request per device, in order; new controllers are added.
    void SetAllControllersInfo(const DeviceHandles& devices, Controllers& controllers) const;
    // Fills the record's RAID-level descriptors.
    void SetControllerCapabilities(DeviceHandle* device, Controller& controller) const;
    // Deletes every record of both containers and empties them.
    static void DeleteControllers(Controllers& first, Controllers& second);

    // The container the system fills and reads, and the one that stays empty.
    Controllers& GetControllers() { return controllers_; }
    Controllers& GetSecondControllers() { return secondControllers_; }

private:
    Controllers controllers_;
    Controllers secondControllers_;
};

} // namespace ZUL
