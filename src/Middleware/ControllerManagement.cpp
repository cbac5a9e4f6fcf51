#include "ControllerManagement.h"

#include "DeviceBuilder.h"
#include "VyreException.h"

#include "platform/ByteOrder.h"

#include <utility>

namespace ZUL {
namespace {

// The identifier of a controller handle; the policy requests name no other device.
const _zul_guid& controllerIdentifierOf(DeviceHandle* device, const char* function) {
    // A null device also ends here, since dynamic_cast turns a null pointer into null, so it
    // throws with ERROR_INVALID_PARAMETER as a plain DeviceHandle does. The caller passes its own
    // function name so that the exception points to the policy request and not to this helper.
    auto* controller = dynamic_cast<ZulControllerHandle*>(device);
    if (controller == nullptr) {
        throw VyreException("Device handle is not a controller handle.", ERROR_INVALID_PARAMETER, function,
                            ZUL_SOURCE_FILE, __LINE__);
    }
    return controller->GetIdentifier();
}

} // namespace

ControllerManagement::ControllerManagement() = default;

ControllerManagement::~ControllerManagement() {
    DeleteControllers(controllers_, secondControllers_);
}

std::unique_ptr<GetSingleControllerInfoIoctl>
ControllerManagement::InvokeGetControllerInfoIoctl(DeviceHandle* device, const _zul_guid& controller) const {
    return ZUL_SEND_REQUEST(GetSingleControllerInfoIoctl,
                            "Unable to retrieve single controller information. IOCTL was unsuccessful.",
                            device, controller);
}

std::unique_ptr<VyreIoctl<GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL>>
ControllerManagement::InvokeGetControllerInfoIoctl(DeviceHandle* device, unsigned entries) const {
    // The request is sized for the number of entries asked for: two entries take 34 + 335 * 2 =
    // 704 bytes.
    return ZUL_SEND_REQUEST(VyreIoctl<GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL>,
                            "Unable to retrieve controller information. IOCTL was unsuccessful.", device,
                            ControllerInfoSize(entries));
}

std::unique_ptr<GetControllerCapabilitiesIoctl>
ControllerManagement::InvokeGetControllerCapabilitiesIoctl(DeviceHandle* device,
                                                           const _zul_guid& controller) const {
    return ZUL_SEND_REQUEST(GetControllerCapabilitiesIoctl,
                            "Unable to retrieve controller capabilities. IOCTL was unsuccessful.", device,
                            controller);
}

std::unique_ptr<SetControllerReadPatrolPolicyIoctl>
ControllerManagement::InvokeSetControllerReadPatrolPolicyIoctl(DeviceHandle* device, bool on) const {
    return ZUL_SEND_REQUEST(SetControllerReadPatrolPolicyIoctl,
                            "Unable to set read patrol policy. IOCTL was unsuccessful.", device,
                            controllerIdentifierOf(device, __PRETTY_FUNCTION__), SwitchFlag(on));
}

std::unique_ptr<SetControllerRohiPolicyIoctl>
ControllerManagement::InvokeSetControllerRohiPolicyIoctl(DeviceHandle* device, bool on) const {
    return ZUL_SEND_REQUEST(SetControllerRohiPolicyIoctl,
                            "Unable to set controller rohi policy. IOCTL was unsuccessful.", device,
                            controllerIdentifierOf(device, __PRETTY_FUNCTION__), SwitchFlag(on));
}

void ControllerManagement::UpdateControllers(Controllers& controllers) {
    DeviceHandles devices;
    {
        // The builder is needed only for the discovery, so it ends with this block. The handles
        // outlive it because devices shares their ownership. The argument true makes the builder
        // give each handle its controller identifier.
        ControllerDeviceBuilder builder(true);
        builder.OpenHandles(devices);
    }
    // Finding no controller device is not an error; the container is then left as it was.
    if (!devices.empty()) {
        SetAllControllersInfo(devices, controllers);
    }
}

void ControllerManagement::SetAllControllersInfo(const DeviceHandles& devices,
                                                 Controllers& controllers) const {
    auto expected = static_cast<unsigned>(devices.size());
    // The entry the next device of a multi-controller driver takes.
    std::uint16_t running = 0;
    for (const std::shared_ptr<DeviceHandle>& device : devices) {
        auto request = InvokeGetControllerInfoIoctl(device.get(), expected);
        if (request->GetStatus() != ZulStatusSuccess) {
            throw ZUL_ZUL_EXCEPTION("Unable to retrieve controller information. IOCTL completed with error.",
                                    request->GetStatus());
        }
        if (!request->ReplyHolds(FrameEntriesOffset)) {
            throw ZUL_VYRE_EXCEPTION_CODE("Controller information reply does not hold its controller count.",
                                          ERROR_INVALID_DATA);
        }
        const std::uint8_t* reply = request->GetBuffer();
        std::uint16_t count = Platform::ReadLe16(reply + FrameCountOffset);
        if (count == 0) {
            throw ZUL_VYRE_EXCEPTION("Invalid controller count retrieved with the value of 0.");
        }
        if (count > expected) {
            throw ZUL_VYRE_EXCEPTION("Controller count retrieved is greater than expected.");
        }
        std::uint16_t index = 0;
        if (count > 1) {
            // The reply holds count entries; an index past them names nothing.
            if (running >= count) {
                throw ZUL_VYRE_EXCEPTION("Controller entry index is beyond the controller count retrieved.");
            }
            index = running++;
        }
        if (!request->ReplyHolds(ControllerInfoSize(index + 1u))) {
            throw ZUL_VYRE_EXCEPTION_CODE(
                "Controller information reply does not hold the controller's entry.", ERROR_INVALID_DATA);
        }
        const std::uint8_t* entry = reply + FrameEntriesOffset + ControllerEntry::Size * index;
        auto controller = std::make_unique<Controller>(entry, device);
        if (controllers.Knows(controller->GetNumber(), controller->GetIdentifier())) {
            continue;
        }
        if (controller->GetMaxVolumesPerArray() == 0) {
            throw ZUL_VYRE_EXCEPTION("Controller returned maximum volumes per array with the value of 0.");
        }
        // A throw in either step frees the new record; the container keeps no
        // pointer to it.
        SetControllerCapabilities(device.get(), *controller);
        controllers.Add(device, std::move(controller));
    }
}

void ControllerManagement::SetControllerCapabilities(DeviceHandle* device, Controller& controller) const {
    auto request = InvokeGetControllerCapabilitiesIoctl(device, controller.GetIdentifier());
    if (request->GetStatus() != ZulStatusSuccess) {
        throw ZUL_ZUL_EXCEPTION("Unable to retrieve controller capabilities. IOCTL completed with error.",
                                request->GetStatus());
    }
    if (!request->ReplyHolds(CapabilitiesDescriptorsOffset)) {
        throw ZUL_VYRE_EXCEPTION_CODE("Controller capabilities reply does not hold its descriptor count.",
                                      ERROR_INVALID_DATA);
    }
    const std::uint8_t* reply = request->GetBuffer();
    std::uint8_t count = reply[CapabilitiesCountOffset];
    if (count > RaidLevelDescriptor::MaximumCount) {
        throw ZUL_VYRE_EXCEPTION(
            "RAID level descriptors count retrieved from the driver is grater than maximum supported.");
    }
    if (!request->ReplyHolds(CapabilitiesDescriptorsOffset + RaidLevelDescriptor::Size * count)) {
        throw ZUL_VYRE_EXCEPTION_CODE(
            "Controller capabilities reply does not hold its RAID level descriptors.", ERROR_INVALID_DATA);
    }
    controller.SetDescriptors(reply + CapabilitiesDescriptorsOffset, count);
}

void ControllerManagement::DeleteControllers(Controllers& first, Controllers& second) {
    first.Clear();
    second.Clear();
}

} // namespace ZUL
