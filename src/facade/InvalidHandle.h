// The handle value that no object ever has, published for the application.
#pragma once

#include "platform/Export.h"

#include <cstdint>

namespace AxoData {

class AXO_EXPORT InvalidHandle {
public:
    InvalidHandle();

    static std::uint32_t Value;
};

} // namespace AxoData
