#include "ArrayManagement.h"

#include "VyreException.h"

namespace ZUL {
ArrayManagement::ArrayManagement() = default;

ArrayManagement::~ArrayManagement() {
    arrays_.clear();
    secondArrays_.clear();
}

// The size is passed on unchecked, so the caller must choose one that fits the reply.
std::unique_ptr<VyreIoctl<GET_ARRAY_INFO_VYRE_MGMT_IOCTL>>
ArrayManagement::InvokeGetArrayInfoIoctl(DeviceHandle* device, unsigned size) const {
    return ZUL_SEND_REQUEST(VyreIoctl<GET_ARRAY_INFO_VYRE_MGMT_IOCTL>,
                            "Unable to retrieve array information. IOCTL was unsuccessful.", device, size);
}

std::unique_ptr<GetSingleArrayInfoIoctl>
ArrayManagement::InvokeGetSingleArrayInfoIoctl(DeviceHandle* device, const _zul_guid& array) const {
    return ZUL_SEND_REQUEST(GetSingleArrayInfoIoctl,
                            "Unable to retrieve single array information. IOCTL was unsuccessful.", device,
                            array);
}

std::unique_ptr<SetArrayCachePolicyIoctl>
ArrayManagement::InvokeSetArrayCachePolicyIoctl(DeviceHandle* device, const _zul_guid& array,
                                                bool enable) const {
    return ZUL_SEND_REQUEST(SetArrayCachePolicyIoctl,
                            "Unable to set array cache policy. IOCTL was unsuccessful.", device, array,
                            SwitchFlag(enable));
}

} // namespace ZUL
