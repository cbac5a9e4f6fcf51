// The facade's record of one RAID array.
#pragma once

#include "ManagedEnumerations.h"

#include "platform/Export.h"

#include <cstdint>
#include <string>

namespace AxoData {

class AXO_EXPORT managed_ArrayInfo {
public:
    managed_ArrayInfo();

    std::uint32_t arrayHandle = 0;
    std::uint32_t controllerHandle = 0;
    std::u16string name;
    managed_ArrayState state = managed_ArrayState{};
    std::uint64_t totalSize = 0; // bytes, whole MiB
    std::uint64_t freeSize = 0;  // bytes, whole MiB
    managed_WriteCachePolicy writeCachePolicy = managed_WriteCachePolicy{};
    std::uint32_t numDisks = 0;
    std::uint32_t numVolumes = 0;
    // Not a size: the 64-bit array identifier of the driver's array record.
    std::uint64_t minDiskSize = 0;
};

} // namespace AxoData
