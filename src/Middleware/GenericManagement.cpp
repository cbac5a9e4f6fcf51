#include "GenericManagement.h"

#include "VyreException.h"

#include "platform/ByteOrder.h"

#include <string>

namespace ZUL {
namespace {

constexpr char zulSourceFile[] = "Middleware/GenericManagement";

std::string notSentText(const char* kind) {
    return std::string("Unable to retrieve ") + kind + " identifiers. IOCTL was unsuccessful.";
}

std::string zeroCountText(const char* kind) {
    return std::string("Zero ") + kind + " identifiers count retrieved. Expected at least one.";
}

std::uint16_t replyCount(const std::uint8_t* buffer) { return Platform::ReadLe16(buffer + FrameCountOffset); }

// The two calls of a whole-device list. The first call of 49 bytes is expected
// to be refused for want of room and to report the count; the second is sized
// for that count. Only the first call's status is checked here.
template <typename T>
std::unique_ptr<VyreIoctl<T>> invokeTwoCalls(DeviceHandle* device, const char* kind, bool needsIdentifiers,
                                             const char* function) {
    auto request = std::make_unique<VyreIoctl<T>>(device, ScopedFrameSize);
    request->InvokeOrThrow(notSentText(kind), function, zulSourceFile, __LINE__);
    if (request->GetStatus() != ZulStatusBufferTooSmall) {
        throw ZulException(std::string("Expected retrieving ") + kind +
                               " identifiers to fail on the first try due to data length being invalid. Other "
                               "status was returned.",
                           request->GetStatus(), function, zulSourceFile, __LINE__);
    }
    std::uint32_t count = replyCount(request->GetBuffer());
    if (count == 0 && needsIdentifiers) {
        throw VyreException(zeroCountText(kind), function, zulSourceFile, __LINE__);
    }
    request = std::make_unique<VyreIoctl<T>>(device, ScopedFrameSize + _zul_guid::Size * count);
    request->InvokeOrThrow(notSentText(kind), function, zulSourceFile, __LINE__);
    return request;
}

template <typename Request>
std::unique_ptr<Request> invokeScoped(DeviceHandle* device, const _zul_guid& identifier, const char* message,
                                      const char* function) {
    auto request = std::make_unique<Request>(device, identifier);
    request->InvokeOrThrow(message, function, zulSourceFile, __LINE__);
    return request;
}

// The identifiers of a second reply. Only identifiers inside the reply's buffer
// are read: a count beyond them is cut to what the buffer holds. A list that
// must not be empty is refused when the second reply holds none.
template <typename T>
std::vector<_zul_guid> identifiersOf(const VyreIoctl<T>& request, const char* kind, bool needsIdentifiers,
                                     const char* function) {
    if (request.GetStatus() != ZulStatusSuccess) {
        throw ZulException(std::string("Unable to retrieve ") + kind + " identifiers. IOCTL completed with error.",
                           request.GetStatus(), function, zulSourceFile, __LINE__);
    }
    const std::uint8_t* buffer = request.GetBuffer();
    std::uint32_t room = (request.GetSize() - FrameEntriesOffset) / _zul_guid::Size;
    std::uint16_t count = replyCount(buffer);
    if (count > room) {
        count = static_cast<std::uint16_t>(room);
    }
    std::vector<_zul_guid> identifiers;
    for (std::uint16_t i = 0; i < count; ++i) {
        _zul_guid identifier = _zul_guid::FromBytes(buffer + FrameEntriesOffset + _zul_guid::Size * i);
        if (identifier.IsNull()) {
            throw VyreException(std::string("Empty ") + kind + " identifier retrieved", function, zulSourceFile,
                                __LINE__);
        }
        identifiers.push_back(identifier);
    }
    if (identifiers.empty() && needsIdentifiers) {
        throw VyreException(zeroCountText(kind), function, zulSourceFile, __LINE__);
    }
    return identifiers;
}

} // namespace

GenericManagement::GenericManagement() = default;

GenericManagement::~GenericManagement() = default;

std::unique_ptr<VyreIoctl<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL>>
GenericManagement::InvokeGetDriveIdentifiersIoctl(DeviceHandle* device) const {
    return invokeTwoCalls<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL>(device, "drive", false, __PRETTY_FUNCTION__);
}

std::unique_ptr<GetDriveIdentifiersForVolumeIoctl>
GenericManagement::InvokeGetDriveIdentifiersForVolumeIoctl(DeviceHandle* device, const _zul_guid& volume) const {
    return invokeScoped<GetDriveIdentifiersForVolumeIoctl>(
        device, volume, "Unable to retrieve drive identifiers for volume. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
}

std::unique_ptr<GetDriveIdentifiersForArrayIoctl>
GenericManagement::InvokeGetDriveIdentifiersForArrayIoctl(DeviceHandle* device, const _zul_guid& array) const {
    return invokeScoped<GetDriveIdentifiersForArrayIoctl>(
        device, array, "Unable to retrieve drive identifiers for array. IOCTL was unsuccessful.", __PRETTY_FUNCTION__);
}

std::unique_ptr<GetDriveIdentifiersForControllerIoctl>
GenericManagement::InvokeGetDriveIdentifiersForControllerIoctl(DeviceHandle* device,
                                                               const _zul_guid& controller) const {
    return invokeScoped<GetDriveIdentifiersForControllerIoctl>(
        device, controller, "Unable to retrieve drive identifiers for controller. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
}

std::unique_ptr<VyreIoctl<GET_VOLUME_IDENTIFIERS_MGMT_IOCTL>>
GenericManagement::InvokeGetVolumeIdentifiersIoctl(DeviceHandle* device) const {
    return invokeTwoCalls<GET_VOLUME_IDENTIFIERS_MGMT_IOCTL>(device, "volume", false, __PRETTY_FUNCTION__);
}

std::unique_ptr<GetVolumeIdentifiersForArrayIoctl>
GenericManagement::InvokeGetVolumeIdentifiersForArrayIoctl(DeviceHandle* device, const _zul_guid& array) const {
    return invokeScoped<GetVolumeIdentifiersForArrayIoctl>(
        device, array, "Unable to retrieve volume identifiers for array. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
}

std::unique_ptr<GetVolumeIdentifiersForControllerIoctl>
GenericManagement::InvokeGetVolumeIdentifiersForControllerIoctl(DeviceHandle* device,
                                                                const _zul_guid& controller) const {
    return invokeScoped<GetVolumeIdentifiersForControllerIoctl>(
        device, controller, "Unable to retrieve volume identifiers for controller. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
}

std::unique_ptr<VyreIoctl<GET_ARRAY_IDENTIFIERS_MGMT_IOCTL>>
GenericManagement::InvokeGetArrayIdentifiersIoctl(DeviceHandle* device) const {
    return invokeTwoCalls<GET_ARRAY_IDENTIFIERS_MGMT_IOCTL>(device, "array", false, __PRETTY_FUNCTION__);
}

std::unique_ptr<GetArrayIdentifiersForControllerIoctl>
GenericManagement::InvokeGetArrayIdentifiersForControllerIoctl(DeviceHandle* device,
                                                               const _zul_guid& controller) const {
    return invokeScoped<GetArrayIdentifiersForControllerIoctl>(
        device, controller, "Unable to retrieve array identifiers for controller. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
}

std::unique_ptr<VyreIoctl<GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL>>
GenericManagement::InvokeGetControllerIdentifiersIoctl(DeviceHandle* device) const {
    return invokeTwoCalls<GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL>(device, "controller", true, __PRETTY_FUNCTION__);
}

std::vector<_zul_guid> GenericManagement::GetControllerIdentifiers(DeviceHandle* device) const {
    return identifiersOf(*InvokeGetControllerIdentifiersIoctl(device), "controller", true, __PRETTY_FUNCTION__);
}

std::vector<_zul_guid> GenericManagement::GetDriveIdentifiers(DeviceHandle* device) const {
    return identifiersOf(*InvokeGetDriveIdentifiersIoctl(device), "drive", false, __PRETTY_FUNCTION__);
}

} // namespace ZUL
