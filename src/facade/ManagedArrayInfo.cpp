#include "ManagedArrayInfo.h"

#include "ConversionRules.h"
#include "ManagedConversions.h"

#include "api/KraArrayInfo.h"

namespace AxoData {

managed_ArrayInfo::managed_ArrayInfo() = default;

std::shared_ptr<managed_ArrayInfo> ToManaged(const _KRA_ArrayInfo& native) {
    auto managed = std::make_shared<managed_ArrayInfo>();
    managed->arrayHandle = native.arrayHandle;
    managed->controllerHandle = native.controllerHandle;
    managed->name = ManagedText(native.name);
    // The number is carried over as it is, so a state above 2 arrives here without matching a
    // member of managed_ArrayState.
    managed->state = ManagedEnumeration<managed_ArrayState>(native.state);
    managed->totalSize = native.totalSize;
    managed->freeSize = native.freeSize;
    managed->writeCachePolicy = ManagedEnumeration<managed_WriteCachePolicy>(native.writeCachePolicy);
    managed->numDisks = native.numDisks;
    managed->numVolumes = native.numVolumes;
    managed->minDiskSize = native.minDiskSize;
    return managed;
}

} // namespace AxoData
