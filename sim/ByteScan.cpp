#include "ByteScan.h"

#include <cstring>

namespace Sim {
namespace {

// Compared with memcmp a block at a time; only the block that differs is walked.
constexpr std::size_t BLOCK = 256;
constexpr std::uint8_t ZEROS[BLOCK] = {};

bool allZero(const std::uint8_t* bytes, std::size_t size) {
    return std::memcmp(bytes, ZEROS, size) == 0;
}

} // namespace

std::optional<std::size_t> FirstNonzeroByte(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
    std::size_t at = from;
    while (at < to) {
        std::size_t length = to - at < BLOCK ? to - at : BLOCK;
        if (!allZero(bytes + at, length)) {
            for (std::size_t i = at; i < at + length; ++i) {
                if (bytes[i] != 0) {
                    return i;
                }
            }
        }
        at += length;
    }
    return std::nullopt;
}

std::size_t EndOfNonzeroBytes(const std::uint8_t* bytes, std::size_t size) {
    std::size_t end = size;
    while (end > 0) {
        std::size_t length = end < BLOCK ? end : BLOCK;
        if (!allZero(bytes + end - length, length)) {
            for (std::size_t i = end; i > end - length; --i) {
                if (bytes[i - 1] != 0) {
                    return i;
                }
            }
        }
        end -= length;
    }
    return 0;
}

} // namespace Sim
