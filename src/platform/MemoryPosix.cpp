#include "Memory.h"

#include <string.h>

namespace Platform {

void SecureWipe(void* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // A clear the compiler may not drop as a dead store, at the speed of memset.
    explicit_bzero(buffer, size);
}

} // namespace Platform
