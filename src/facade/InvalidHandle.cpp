#include "InvalidHandle.h"

namespace AxoData {

// The handle registry never hands out 0.
std::uint32_t InvalidHandle::Value = 0;

InvalidHandle::InvalidHandle() = default;

} // namespace AxoData
