// The request forms that many management requests share: a request about one
// object (its identifier at byte 32), the same with a flag byte at 48, and a
// scoped request (scope byte at 32, the identifier in scope at 33).
#pragma once

#include "Ioctl.h"
#include "ManagementRequests.h"
#include "ZulTypes.h"

#include <cstdint>

namespace ZUL {

inline constexpr std::uint32_t ObjectIdentifierOffset = 32;
inline constexpr std::uint32_t ObjectFlagOffset = 48;

// The flag byte of a switch request: bit 7 is the state.
constexpr std::uint8_t SwitchFlag(bool on) {
    return on ? 0x80 : 0x00;
}
// A policy in bits 4 to 7 of its byte.
constexpr std::uint8_t PolicyFlag(std::uint8_t policy) {
    return static_cast<std::uint8_t>(policy << 4);
}

template <typename T> class ObjectIoctl : public VyreIoctl<T> {
public:
    ObjectIoctl(DeviceHandle* device, const _zul_guid& object) : VyreIoctl<T>(device) {
        this->SetIdentifier(ObjectIdentifierOffset, object);
    }
};

// The flag byte arrives in its driver form and is copied unchanged.
template <typename T> class ObjectFlagIoctl : public VyreIoctl<T> {
public:
    ObjectFlagIoctl(DeviceHandle* device, const _zul_guid& object, std::uint8_t flag) : VyreIoctl<T>(device) {
        this->SetIdentifier(ObjectIdentifierOffset, object);
        this->SetByte(ObjectFlagOffset, flag);
    }
};

template <typename T, zul_scope_type Scope> class ScopedIoctl : public VyreIoctl<T> {
public:
    ScopedIoctl(DeviceHandle* device, const _zul_guid& object)
        : ScopedIoctl(device, object, T::DefaultSize) {}
    ScopedIoctl(DeviceHandle* device, const _zul_guid& object, std::uint32_t size)
        : VyreIoctl<T>(device, size, ScopedFrameSize) {
        this->SetScope(Scope, object);
    }
};

} // namespace ZUL
