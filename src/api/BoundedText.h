// Copies a text into a fixed-width field of a C API record: at most the
// field's width less one, always terminated.
#pragma once

#include <cstddef>
#include <cstring>

template <std::size_t Width> void CopyBoundedText(char (&field)[Width], const char* text) {
    static_assert(Width > 0);
    std::size_t length = text == nullptr ? 0 : strnlen(text, Width - 1);
    if (length > 0) {
        std::memcpy(field, text, length);
    }
    field[length] = '\0';
}
