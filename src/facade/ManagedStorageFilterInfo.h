// The facade's record of the storage filter.
#pragma once

#include "platform/Export.h"

#include <memory>

struct _KRA_StorageFilterInfo;

namespace AxoData {

class AXO_EXPORT managed_StorageFilterInfo {
public:
    managed_StorageFilterInfo();

    bool isPresent = false;
};

// Unlike the other records' flags, any word other than 0 reads as present.
std::shared_ptr<managed_StorageFilterInfo> ToManaged(const _KRA_StorageFilterInfo& native);

} // namespace AxoData
