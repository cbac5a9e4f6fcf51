#include "ManagedNestedRecords.h"

#include "ManagedConversions.h"

#include "api/KraVersionInfo.h"
#include "api/ZulAddress.h"
#include "api/ZulHardwareVersion.h"

namespace AxoData {

managed_ScsiAddress::managed_ScsiAddress() = default;
// Leaves scsiAddress null; only the conversion below fills it.
managed_Address::managed_Address() = default;
managed_VersionInfo::managed_VersionInfo() = default;
managed_HardwareVersion::managed_HardwareVersion() = default;

std::shared_ptr<managed_ScsiAddress> ToManaged(const _ZUL_ScsiAddress& native) {
    auto managed = std::make_shared<managed_ScsiAddress>();
    managed->host = native.host;
    managed->bus = native.bus;
    managed->target = native.target;
    managed->lun = native.lun;
    return managed;
}

// Delegates to the SCSI overload, which allocates its result, so a converted address has a
// non-null scsiAddress even if all four numbers are zero.
std::shared_ptr<managed_Address> ToManaged(const _ZUL_Address& native) {
    auto managed = std::make_shared<managed_Address>();
    managed->scsiAddress = ToManaged(native.scsiAddress);
    return managed;
}

std::shared_ptr<managed_VersionInfo> ToManaged(const _KRA_VersionInfo& native) {
    auto managed = std::make_shared<managed_VersionInfo>();
    managed->majorVersion = native.majorVersion;
    managed->minorVersion = native.minorVersion;
    managed->hotFixNum = native.hotFixNum;
    managed->buildNum = native.buildNum;
    return managed;
}

// Fields are matched by name, not copied as a block, so the native layout and the facade's may
// differ in order.
std::shared_ptr<managed_HardwareVersion> ToManaged(const _ZUL_HardwareVersion& native) {
    auto managed = std::make_shared<managed_HardwareVersion>();
    managed->vendorId = native.vendorId;
    managed->deviceId = native.deviceId;
    managed->subSystemId = native.subSystemId;
    managed->hardwareRevisionId = native.hardwareRevisionId;
    managed->subClassCode = native.subClassCode;
    managed->subVendorId = native.subVendorId;
    return managed;
}

} // namespace AxoData
