// An owned byte buffer that is overwritten with zeros before it is released; it
// holds dictionary values and the records decoded from them.
#pragma once

#include "platform/Win32Types.h"

class WipedBuffer {
public:
    WipedBuffer() = default;
    ~WipedBuffer();
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;

    // Replaces the contents with a copy of size bytes. False when the allocation
    // fails; the buffer is then empty.
    bool Assign(const BYTE* data, DWORD size);
    // Wipes and frees the contents.
    void Release();

    const BYTE* Data() const { return data_; }
    BYTE* Data() { return data_; }
    DWORD Size() const { return size_; }
    bool Empty() const { return data_ == nullptr; }

private:
    BYTE* data_ = nullptr;
    DWORD size_ = 0;
};
