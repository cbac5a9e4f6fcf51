#include "GenericManagement.h"

#include "VyreException.h"

#include "platform/ByteOrder.h"

namespace ZUL {
namespace {

// The texts of one kind of identifier list, written whole. A kind whose list
// may be empty has no zero-count text.
struct IdentifierTexts {
    // Used for both calls, when the request could not be delivered to the driver at all.
    const char* notSent;
    // Thrown for any first status but the expected refusal, success included.
    const char* firstCallNotRefused;
    // Doubles as a switch: when set, a zero count is refused both after the first call and after
    // the second reply is parsed.
    const char* zeroCount;
    // Concerns the second call only; the first call's status has its own text above.
    const char* completedWithError;
    // Used when an identifier in the list is the null one, which fails the whole list.
    const char* nullIdentifier;
    // Used for either reply, when it ends before the count does.
    const char* noCount;
    // Used when the reply ends before an identifier that its count and the buffer's size both
    // allow for.
    const char* shortList;
};

constexpr IdentifierTexts controllerTexts{
    "Unable to retrieve controller identifiers. IOCTL was unsuccessful.",
    "Expected retrieving controller identifiers to fail on the first try due to data length being invalid. "
    "Other "
    "status was returned.",
    "Zero controller identifiers count retrieved. Expected at least one.",
    "Unable to retrieve controller identifiers. IOCTL completed with error.",
    "Empty controller identifier retrieved",
    "Controller identifiers reply does not hold its count.",
    "Controller identifiers reply does not hold all its identifiers."};

constexpr IdentifierTexts driveTexts{"Unable to retrieve drive identifiers. IOCTL was unsuccessful.",
                                     "Expected retrieving drive identifiers to fail on the first try due to "
                                     "data length being invalid. Other status "
                                     "was returned.",
                                     nullptr,
                                     "Unable to retrieve drive identifiers. IOCTL completed with error.",
                                     "Empty drive identifier retrieved",
                                     "Drive identifiers reply does not hold its count.",
                                     "Drive identifiers reply does not hold all its identifiers."};

constexpr IdentifierTexts volumeTexts{"Unable to retrieve volume identifiers. IOCTL was unsuccessful.",
                                      "Expected retrieving volume identifiers to fail on the first try due "
                                      "to data length being invalid. Other status "
                                      "was returned.",
                                      nullptr,
                                      "Unable to retrieve volume identifiers. IOCTL completed with error.",
                                      "Empty volume identifier retrieved",
                                      "Volume identifiers reply does not hold its count.",
                                      "Volume identifiers reply does not hold all its identifiers."};

constexpr IdentifierTexts arrayTexts{"Unable to retrieve array identifiers. IOCTL was unsuccessful.",
                                     "Expected retrieving array identifiers to fail on the first try due to "
                                     "data length being invalid. Other status "
                                     "was returned.",
                                     nullptr,
                                     "Unable to retrieve array identifiers. IOCTL completed with error.",
                                     "Empty array identifier retrieved",
                                     "Array identifiers reply does not hold its count.",
                                     "Array identifiers reply does not hold all its identifiers."};

// The count of a reply that holds it.
template <typename T>
std::uint16_t replyCount(const VyreIoctl<T>& request, const IdentifierTexts& texts, const char* function) {
    // The function name is handed down from the public method, so the exception names the query
    // that failed and not this shared helper.
    if (!request.ReplyHolds(FrameEntriesOffset)) {
        throw VyreException(texts.noCount, ERROR_INVALID_DATA, function, ZUL_SOURCE_FILE, __LINE__);
    }
    return Platform::ReadLe16(request.GetBuffer() + FrameCountOffset);
}

// The two calls of a whole-device list. The first call of 49 bytes is expected
// to be refused for want of room and to report the count; the second is sized
// for that count. Only the first call's status is checked here.
template <typename T>
std::unique_ptr<VyreIoctl<T>> invokeTwoCalls(DeviceHandle* device, const IdentifierTexts& texts,
                                             const char* function) {
    auto request = std::make_unique<VyreIoctl<T>>(device, ScopedFrameSize);
    request->InvokeOrThrow(texts.notSent, function, ZUL_SOURCE_PATH, __LINE__);
    if (request->GetStatus() != ZulStatusBufferTooSmall) {
        throw ZulException(texts.firstCallNotRefused, request->GetStatus(), function, ZUL_SOURCE_FILE,
                           __LINE__);
    }
    std::uint32_t count = replyCount(*request, texts, function);
    if (count == 0 && texts.zeroCount != nullptr) {
        throw VyreException(texts.zeroCount, function, ZUL_SOURCE_FILE, __LINE__);
    }
    request = std::make_unique<VyreIoctl<T>>(device, ScopedFrameSize + _zul_guid::Size * count);
    request->InvokeOrThrow(texts.notSent, function, ZUL_SOURCE_PATH, __LINE__);
    return request;
}

template <typename Request>
std::unique_ptr<Request> invokeScoped(DeviceHandle* device, const _zul_guid& identifier, const char* message,
                                      const char* function) {
    auto request = std::make_unique<Request>(device, identifier);
    request->InvokeOrThrow(message, function, ZUL_SOURCE_PATH, __LINE__);
    return request;
}

// The identifiers of a second reply. Only identifiers inside the reply's buffer
// are read: a count beyond them is cut to what the buffer holds; an identifier
// inside the buffer that the driver did not return fails the list. A list that
// must not be empty is refused when the second reply holds none.
template <typename T>
std::vector<_zul_guid> identifiersOf(const VyreIoctl<T>& request, const IdentifierTexts& texts,
                                     const char* function) {
    if (request.GetStatus() != ZulStatusSuccess) {
        throw ZulException(texts.completedWithError, request.GetStatus(), function, ZUL_SOURCE_FILE,
                           __LINE__);
    }
    const std::uint8_t* buffer = request.GetBuffer();
    std::uint32_t room = (request.GetSize() - FrameEntriesOffset) / _zul_guid::Size;
    std::uint16_t count = replyCount(request, texts, function);
    if (count > room) {
        count = static_cast<std::uint16_t>(room);
    }
    std::vector<_zul_guid> identifiers;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint32_t offset = FrameEntriesOffset + _zul_guid::Size * i;
        if (!request.ReplyHolds(offset + _zul_guid::Size)) {
            throw VyreException(texts.shortList, ERROR_INVALID_DATA, function, ZUL_SOURCE_FILE, __LINE__);
        }
        _zul_guid identifier = _zul_guid::FromBytes(buffer + offset);
        if (identifier.IsNull()) {
            throw VyreException(texts.nullIdentifier, function, ZUL_SOURCE_FILE, __LINE__);
        }
        identifiers.push_back(identifier);
    }
    if (identifiers.empty() && texts.zeroCount != nullptr) {
        throw VyreException(texts.zeroCount, function, ZUL_SOURCE_FILE, __LINE__);
    }
    return identifiers;
}

} // namespace

GenericManagement::GenericManagement() = default;

GenericManagement::~GenericManagement() = default;

std::unique_ptr<VyreIoctl<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL>>
GenericManagement::InvokeGetDriveIdentifiersIoctl(DeviceHandle* device) const {
    // __PRETTY_FUNCTION__ is expanded here, in the member itself, so that errors raised in the
    // template helpers carry this method's signature.
    return invokeTwoCalls<GET_DRIVE_IDENTIFIERS_MGMT_IOCTL>(device, driveTexts, __PRETTY_FUNCTION__);
}

std::unique_ptr<GetDriveIdentifiersForVolumeIoctl>
GenericManagement::InvokeGetDriveIdentifiersForVolumeIoctl(DeviceHandle* device,
                                                           const _zul_guid& volume) const {
    return invokeScoped<GetDriveIdentifiersForVolumeIoctl>(
        device, volume, "Unable to retrieve drive identifiers for volume. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
}

std::unique_ptr<GetDriveIdentifiersForArrayIoctl>
GenericManagement::InvokeGetDriveIdentifiersForArrayIoctl(DeviceHandle* device,
                                                          const _zul_guid& array) const {
    return invokeScoped<GetDriveIdentifiersForArrayIoctl>(
        device, array, "Unable to retrieve drive identifiers for array. IOCTL was unsuccessful.",
        __PRETTY_FUNCTION__);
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
    // Only the request is returned. A caller must check its status and parse the identifiers, as
    // identifiersOf does for controllers and drives.
    return invokeTwoCalls<GET_VOLUME_IDENTIFIERS_MGMT_IOCTL>(device, volumeTexts, __PRETTY_FUNCTION__);
}

std::unique_ptr<GetVolumeIdentifiersForArrayIoctl>
GenericManagement::InvokeGetVolumeIdentifiersForArrayIoctl(DeviceHandle* device,
                                                           const _zul_guid& array) const {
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
    return invokeTwoCalls<GET_ARRAY_IDENTIFIERS_MGMT_IOCTL>(device, arrayTexts, __PRETTY_FUNCTION__);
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
    return invokeTwoCalls<GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL>(device, controllerTexts,
                                                                 __PRETTY_FUNCTION__);
}

std::vector<_zul_guid> GenericManagement::GetControllerIdentifiers(DeviceHandle* device) const {
    // The temporary request lives until the end of the full expression, so its buffer stays valid
    // while identifiersOf reads it. The Invoke method is virtual, so a derived class can replace
    // the exchange and keep the parsing.
    return identifiersOf(*InvokeGetControllerIdentifiersIoctl(device), controllerTexts, __PRETTY_FUNCTION__);
}

std::vector<_zul_guid> GenericManagement::GetDriveIdentifiers(DeviceHandle* device) const {
    // Must use the same texts as the Invoke method, so that both steps agree on whether an empty
    // list is allowed.
    return identifiersOf(*InvokeGetDriveIdentifiersIoctl(device), driveTexts, __PRETTY_FUNCTION__);
}

} // namespace ZUL
