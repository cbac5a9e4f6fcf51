// Write-cache policy values of the array and end-device records.
#pragma once

#include <cstdint>

enum _KRA_WriteCachePolicy : std::uint32_t {
    KraWriteCachePolicyUnknown = 0,
    KraWriteCachePolicyOff = 1,
    KraWriteCachePolicyOn = 2,
};
