#include "ManagedStorageFilterInfo.h"

#include "ManagedConversions.h"

#include "api/KraStorageFilterInfo.h"

namespace AxoData {

managed_StorageFilterInfo::managed_StorageFilterInfo() = default;

std::shared_ptr<managed_StorageFilterInfo> ToManaged(const _KRA_StorageFilterInfo& native) {
    auto managed = std::make_shared<managed_StorageFilterInfo>();
    managed->isPresent = native.isPresent != 0;
    return managed;
}

} // namespace AxoData
