// How a field of a C API record becomes a field of a facade record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace AxoData {

// True exactly when the word is 1.
inline bool ManagedBoolean(std::uint32_t word) {
    return word == 1;
}

// The native number unchanged, whether or not it names a member.
template <typename Enumeration> Enumeration ManagedEnumeration(std::uint32_t value) {
    return static_cast<Enumeration>(static_cast<std::int32_t>(value));
}

// The text up to the first zero byte of a native character array, never reading
// past it: its last byte always counts as the terminator.
std::u16string ManagedText(const char* array, std::size_t size);

template <std::size_t Size> std::u16string ManagedText(const char (&array)[Size]) {
    return ManagedText(array, Size);
}

} // namespace AxoData
