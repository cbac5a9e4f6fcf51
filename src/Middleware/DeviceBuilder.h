// Discovery of the driver family's controller devices among the present SCSI
// adapters: opens them, gives each its controller identifier on request, and
// orders and numbers them.
#pragma once

#include "DeviceHandle.h"
#include "StorageManagement.h"

#include "platform/Win32Types.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace ZUL {

class DeviceBuilder {
public:
    virtual ~DeviceBuilder();

    // Opens the device and appends a plain device handle.
    virtual void AddDevice(DeviceHandles& handles, HDEVINFO set, SP_DEVINFO_DATA& element);

    // Appends one handle per accepted device, in enumeration order.
    void EnumerateDevices(DeviceHandles& handles);

protected:
    // Reads a string property into text (at most 2048 bytes); false when the read fails.
    static bool ReadProperty(HDEVINFO set, SP_DEVINFO_DATA& element, const DEVPROPKEY& key, WideString& text);
    // Opens the device of the element's physical object name; INVALID_HANDLE_VALUE
    // on failure. Sets path to the device path.
    static HANDLE OpenDevice(HDEVINFO set, SP_DEVINFO_DATA& element, WideString& path);
};

class ControllerDeviceBuilder : public DeviceBuilder {
public:
    explicit ControllerDeviceBuilder(bool assignIdentifiers);
    ~ControllerDeviceBuilder() override;

    // Tests one device and appends its controller handle when it is accepted.
    // Throws the ZulException of identifier assignment and the VyreException of
    // a failed mutex creation.
    void AddDevice(DeviceHandles& handles, HDEVINFO set, SP_DEVINFO_DATA& element) override;

    // Gives the handle its controller identifier: true when it did; false (and
    // the handle dropped) when the device is to be skipped. A ZulException drops
    // the handle and is passed on.
    bool AssignControllerIdentifier(std::size_t row, std::shared_ptr<ZulControllerHandle>& handle);

    // Enumerates, sorts by driver-service row (stable) and numbers the devices
    // from 0. Throws VyreException when there are more than 255.
    void OpenHandles(DeviceHandles& handles);
    DeviceHandles OpenHandles();

    // The row of the driver-service table for a service name: the longest
    // matching prefix; none when no prefix matches.
    static std::optional<std::size_t> DriverServiceRow(const WideString& service);

    static constexpr std::size_t MaximumDevices = 255;

private:
    StorageManagement management_;
    bool assignIdentifiers_;
};

} // namespace ZUL
