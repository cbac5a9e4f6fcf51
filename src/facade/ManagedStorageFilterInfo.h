// The facade's record of the storage filter.
#pragma once

#include "platform/Export.h"

namespace AxoData {

class AXO_EXPORT managed_StorageFilterInfo {
public:
    managed_StorageFilterInfo();

    bool isPresent = false;
};

} // namespace AxoData
