// Scans of request buffers in bulk: the large requests are mostly zeros, and a
// driver that checks them byte by byte costs more than the library that sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Sim {

// The offset of the first byte in [from, to) that is not zero; none when all are.
std::optional<std::size_t> FirstNonzeroByte(const std::uint8_t* bytes, std::size_t from, std::size_t to);

// One past the last byte in [0, size) that is not zero; 0 when all are.
std::size_t EndOfNonzeroBytes(const std::uint8_t* bytes, std::size_t size);

} // namespace Sim
