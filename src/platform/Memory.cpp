#include "Memory.h"

namespace Platform {

void SecureWipe(void* buffer, std::size_t size) {
    if (buffer == nullptr) {
        return;
    }
    // Writes through a volatile pointer count as observable, so they stay even if the buffer is
    // never read again.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(buffer);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

} // namespace Platform
