#include "ManagedPortInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraPortInfo.h"

namespace AxoData {

managed_PortInfo::managed_PortInfo() = default;

std::shared_ptr<managed_PortInfo> ToManaged(const _KRA_PortInfo& native) {
    auto managed = std::make_shared<managed_PortInfo>();
    managed->portHandle = native.portHandle;
    managed->portAddress = ToManaged(native.portAddress);
    managed->numPhys = native.numPhys;
    managed->localDeviceType = ManagedEnumeration<managed_DeviceType>(native.localDeviceType);
    managed->localDeviceHandle = native.localDeviceHandle;
    managed->connectedToPort = native.connectedToPort;
    return managed;
}

} // namespace AxoData
