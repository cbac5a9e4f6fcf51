#include "ManagedPhyInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraPhyInfo.h"

namespace AxoData {

managed_PhyPerformanceCounts::managed_PhyPerformanceCounts() = default;
managed_PhyInfo::managed_PhyInfo() = default;

// Has its own name because it takes the same native type as the phy converter below, and C++
// cannot overload on the return type alone. It does not look at hasPhyPerformanceCounts; the
// caller decides.
std::shared_ptr<managed_PhyPerformanceCounts> ToManagedPerformanceCounts(const _KRA_PhyInfo& native) {
    auto managed = std::make_shared<managed_PhyPerformanceCounts>();
    managed->invalildDWORDsCount = native.invalildDWORDsCount;
    managed->receivedFramesCount = native.receivedFramesCount;
    managed->transmittedFramesCount = native.transmittedFramesCount;
    managed->receivedDWORDsCount = native.receivedDWORDsCount;
    managed->transmittedDWORDsCount = native.transmittedDWORDsCount;
    managed->syncLostCount = native.syncLostCount;
    managed->runningDisparityErrorsCount = native.runningDisparityErrorsCount;
    managed->crcErrorsCount = native.crcErrorsCount;
    managed->shortFramesReceivedCount = native.shortFramesReceivedCount;
    managed->doneFrameReceivedCount = native.doneFrameReceivedCount;
    managed->phyResetCount = native.phyResetCount;
    return managed;
}

std::shared_ptr<managed_PhyInfo> ToManaged(const _KRA_PhyInfo& native) {
    auto managed = std::make_shared<managed_PhyInfo>();
    managed->controllerHandle = native.controllerHandle;
    managed->phyHandle = native.phyHandle;
    managed->phyAddress = ToManaged(native.phyAddress);
    managed->phyNumber = native.phyNumber;
    managed->protocol = ManagedEnumeration<managed_PhyProtocol>(native.protocol);
    managed->associatedPort = native.associatedPort;
    managed->deviceType = ManagedEnumeration<managed_DeviceType>(native.deviceType);
    managed->deviceHandle = native.deviceHandle;
    managed->isExternal = ManagedBoolean(native.isExternal);
    managed->hotPlugCap = ManagedBoolean(native.hotPlugCap);
    managed->hasInterLock = ManagedBoolean(native.hasInterLock);
    managed->hasColdPresenceDetection = ManagedBoolean(native.hasColdPresenceDetection);
    managed->isPopulated = ManagedBoolean(native.isPopulated);
    managed->hasPortMultiplierAttached = ManagedBoolean(native.hasPortMultiplierAttached);
    // The five speeds are independent copies. Nothing here checks that the negotiated speed lies
    // between the minimum and maximum.
    managed->minHWLinkSpeed = ManagedEnumeration<managed_PhySpeed>(native.minHWLinkSpeed);
    managed->maxHWLinkSpeed = ManagedEnumeration<managed_PhySpeed>(native.maxHWLinkSpeed);
    managed->minLinkSpeed = ManagedEnumeration<managed_PhySpeed>(native.minLinkSpeed);
    managed->maxLinkSpeed = ManagedEnumeration<managed_PhySpeed>(native.maxLinkSpeed);
    managed->negotiatedLinkSpeed = ManagedEnumeration<managed_PhySpeed>(native.negotiatedLinkSpeed);
    // Without this test, a phy that reports no counters would get a counter object filled from
    // fields the native record does not vouch for. Leaving the pointer null lets callers tell no
    // counters from counters that are all zero.
    if (native.hasPhyPerformanceCounts != 0) {
        managed->phyPerformanceCounts = ToManagedPerformanceCounts(native);
    }
    // Copied whether or not counters are present.
    managed->linkWidth = native.linkWidth;
    return managed;
}

} // namespace AxoData
