// The facade's record of the library itself.
#pragma once

#include "ManagedNestedRecords.h"

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace AxoData {

// A default-built record reads as interface version 0.0 with each flag false.
class AXO_EXPORT managed_SystemInfo {
public:
    managed_SystemInfo();

    std::uint32_t interfaceVersionMajor = 0;
    std::uint32_t interfaceVersionMinor = 0;
    std::u16string libraryVersion;
    std::uint32_t maxSessions = 0;
    bool setVolCacheSizeSupport = false;
    bool passthroughCommandSupport = false;
    // Null until ToManaged assigns it, so a default-built record needs a check before this is
    // dereferenced.
    std::shared_ptr<managed_VersionInfo> libraryVersionInfo;
    bool isEnterprise = false;
    // Worded the other way round from the flags beside it: false means that e-mail is not
    // disabled.
    bool isEmailDisabled = false;
    bool isReadPatrolEnabled = false;
    bool isHoxEnabled = false;
    bool isNvmeEnabled = false;
    bool isVolumeWriteBackCacheEnabled = false;
    bool isCloseRaidWriteHoleEnabled = false;
};

} // namespace AxoData
