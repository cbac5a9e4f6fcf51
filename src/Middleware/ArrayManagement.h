// Array management: the array records and array requests of a controller.
#pragma once

#include "DeviceHandle.h"
#include "Ioctl.h"
#include "ManagementRequests.h"
#include "ObjectRequests.h"
#include "ZulTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ZUL {

// One array as the driver reports it: the bytes of its information entry.
struct Array {
    std::vector<std::uint8_t> entry;
};

using ArrayMap = std::map<_zul_guid, std::unique_ptr<Array>>;

// 102 bytes: scope 2 and the array identifier at 33.
using GetSingleArrayInfoIoctl = ScopedIoctl<GET_ARRAY_INFO_VYRE_MGMT_IOCTL, ZulScopeArray>;
// 49 bytes: the array identifier at 32, byte 48 bit 7 = enable.
using SetArrayCachePolicyIoctl = ObjectFlagIoctl<SET_ARRAY_CACHE_POLICY_VYRE_MGMT_IOCTL>;

class ArrayManagement {
public:
    ArrayManagement();
    // Frees the records of both maps.
    virtual ~ArrayManagement();
    ArrayManagement(const ArrayManagement&) = delete;
    ArrayManagement& operator=(const ArrayManagement&) = delete;

    // Unscoped, of the caller's size, with an all-zero payload.
    virtual std::unique_ptr<VyreIoctl<GET_ARRAY_INFO_VYRE_MGMT_IOCTL>>
    InvokeGetArrayInfoIoctl(DeviceHandle* device, unsigned size) const;
    virtual std::unique_ptr<GetSingleArrayInfoIoctl>
    InvokeGetSingleArrayInfoIoctl(DeviceHandle* device, const _zul_guid& array) const;
    virtual std::unique_ptr<SetArrayCachePolicyIoctl>
    InvokeSetArrayCachePolicyIoctl(DeviceHandle* device, const _zul_guid& array, bool enable) const;

    ArrayMap& GetArrays() { return arrays_; }
    ArrayMap& GetSecondArrays() { return secondArrays_; }

private:
    ArrayMap arrays_;
    ArrayMap secondArrays_;
};

} // namespace ZUL
