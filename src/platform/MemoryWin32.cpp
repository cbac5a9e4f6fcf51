#include "Memory.h"

#include <windows.h>

namespace Platform {

void SecureWipe(void* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // The system's own clear, which the compiler may not drop as a dead store.
    SecureZeroMemory(buffer, size);
}

} // namespace Platform
