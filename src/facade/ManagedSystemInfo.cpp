#include "ManagedSystemInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraSystemInfo.h"

namespace AxoData {

managed_SystemInfo::managed_SystemInfo() = default;

std::shared_ptr<managed_SystemInfo> ToManaged(const _KRA_SystemInfo& native) {
    auto managed = std::make_shared<managed_SystemInfo>();
    managed->interfaceVersionMajor = native.interfaceVersionMajor;
    managed->interfaceVersionMinor = native.interfaceVersionMinor;
    managed->libraryVersion = ManagedText(native.libraryVersion);
    managed->maxSessions = native.maxSessions;
    managed->setVolCacheSizeSupport = ManagedBoolean(native.setVolCacheSizeSupport);
    managed->passthroughCommandSupport = ManagedBoolean(native.passthroughCommandSupport);
    // Picks the ToManaged overload for the nested version record, which is separate from the
    // libraryVersion text converted above.
    managed->libraryVersionInfo = ToManaged(native.libraryVersionInfo);
    managed->isEnterprise = ManagedBoolean(native.isEnterprise);
    managed->isEmailDisabled = ManagedBoolean(native.isEmailDisabled);
    managed->isReadPatrolEnabled = ManagedBoolean(native.isReadPatrolEnabled);
    managed->isHoxEnabled = ManagedBoolean(native.isHoxEnabled);
    managed->isNvmeEnabled = ManagedBoolean(native.isNvmeEnabled);
    managed->isVolumeWriteBackCacheEnabled = ManagedBoolean(native.isVolumeWriteBackCacheEnabled);
    managed->isCloseRaidWriteHoleEnabled = ManagedBoolean(native.isCloseRaidWriteHoleEnabled);
    return managed;
}

} // namespace AxoData
