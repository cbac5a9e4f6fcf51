// The facade's system record from the C API's system record.
#include "ConversionCases.h"

#include "facade/ManagedConversions.h"
#include "facade/ManagedSystemInfo.h"

#include "api/KraSystemInfo.h"

namespace {

using N = _KRA_SystemInfo;
using M = AxoData::managed_SystemInfo;

// ToManaged is called with a different native type in each conversion test, so this wrapper fixes
// one signature that the shared checks can take as a plain callable.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

TEST(SystemInfoConversion, Numbers) {
    ConversionCases::CheckNumbers<N, M>(
        convert, {
                     AXO_NUMBER(interfaceVersionMajor, interfaceVersionMajor),
                     AXO_NUMBER(interfaceVersionMinor, interfaceVersionMinor),
                     AXO_NUMBER(maxSessions, maxSessions),
                     AXO_NUMBER(libraryVersionInfo.majorVersion, libraryVersionInfo->majorVersion),
                     AXO_NUMBER(libraryVersionInfo.minorVersion, libraryVersionInfo->minorVersion),
                     AXO_NUMBER(libraryVersionInfo.hotFixNum, libraryVersionInfo->hotFixNum),
                     AXO_NUMBER(libraryVersionInfo.buildNum, libraryVersionInfo->buildNum),
                 });
}

TEST(SystemInfoConversion, Flags) {
    ConversionCases::CheckFlags<N, M>(
        convert, {
                     AXO_FLAG(setVolCacheSizeSupport, setVolCacheSizeSupport),
                     AXO_FLAG(passthroughCommandSupport, passthroughCommandSupport),
                     AXO_FLAG(isEnterprise, isEnterprise),
                     AXO_FLAG(isEmailDisabled, isEmailDisabled),
                     AXO_FLAG(isReadPatrolEnabled, isReadPatrolEnabled),
                     AXO_FLAG(isHoxEnabled, isHoxEnabled),
                     AXO_FLAG(isNvmeEnabled, isNvmeEnabled),
                     AXO_FLAG(isVolumeWriteBackCacheEnabled, isVolumeWriteBackCacheEnabled),
                     AXO_FLAG(isCloseRaidWriteHoleEnabled, isCloseRaidWriteHoleEnabled),
                 });
}

// The version text is a separate member from the numeric libraryVersionInfo in the Numbers test,
// so either one can be converted correctly while the other is not.
TEST(SystemInfoConversion, Texts) {
    ConversionCases::CheckTexts<N, M>(convert, {AXO_TEXT(libraryVersion, libraryVersion)});
}

} // namespace
