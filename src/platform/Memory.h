// Memory helpers of the platform.
#pragma once

#include <cstddef>

namespace Platform {

// Overwrites a buffer with zeros in a way the compiler cannot remove.
void SecureWipe(void* buffer, std::size_t size);

} // namespace Platform
