// Holds a device entry's lock event for one scope: waits for it on
// construction (DeviceLocator::Lock) and signals it again however the scope
// ends, an exception from a reply's getter included.
#pragma once

#include "DeviceLocator.h"

namespace DeviceLocator {

class ScopedDeviceLock {
public:
    explicit ScopedDeviceLock(const void* entry) : device_(Lock(entry)) {}
    ~ScopedDeviceLock() { Unlock(device_); }
    ScopedDeviceLock(const ScopedDeviceLock&) = delete;
    ScopedDeviceLock& operator=(const ScopedDeviceLock&) = delete;

    // The entry's device handle; null when the entry was not one to lock.
    HANDLE Device() const { return device_; }

private:
    HANDLE device_;
};

} // namespace DeviceLocator
