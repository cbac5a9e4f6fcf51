#include "WipedBuffer.h"

#include "platform/Memory.h"

#include <cstdlib>
#include <cstring>

WipedBuffer::~WipedBuffer() {
    Release();
}

bool WipedBuffer::Assign(const BYTE* data, DWORD size) {
    Release();
    // One byte at least, so that an empty value still counts as present.
    auto* copy = static_cast<BYTE*>(std::malloc(size == 0 ? 1 : size));
    if (copy == nullptr) {
        return false;
    }
    if (size != 0) {
        std::memcpy(copy, data, size);
    }
    data_ = copy;
    size_ = size;
    return true;
}

void WipedBuffer::Release() {
    if (data_ != nullptr) {
        Platform::SecureWipe(data_, size_);
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
}
