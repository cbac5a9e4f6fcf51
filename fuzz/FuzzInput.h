// The bytes of one fuzz input, read front to back. Every read past the end
// yields zeros, so any input is a valid one.
//
// Layout of an input:
//   options: one byte (bit 0: the RAID requests start in their legacy form);
//   the discovery target only: the device tree (FuzzDeviceTree.h);
//   one reply record per device I/O control request, in the order sent (on
//   the action server only per request of ActionReplyKinds(), FuzzRun.h):
//     kind byte, taken modulo 4:
//       0: success; u32 bytes returned; u16 n; n bytes written over the
//          driver's buffer from its start (cut to its size);
//       1: failure; u16 last error;
//       2: as 0, the bytes returned being the output size (no u32);
//       3: success with no byte returned.
//   A request after the end of the input fails with ERROR_GEN_FAILURE.
// Multi-byte values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz {

namespace ReplyKind {
constexpr std::uint8_t Success = 0, Failure = 1, WholeOutput = 2, NoBytes = 3;
}

constexpr std::uint8_t OptionLegacyForm = 0x01;

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return position_ >= size_; }
    std::uint8_t Byte();
    std::uint16_t Le16();
    std::uint32_t Le32();
    // Up to count bytes (fewer at the end of the input).
    std::vector<std::uint8_t> Bytes(std::size_t count);
    // A text: a length byte, then that many bytes.
    std::string Text();

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Writes inputs in the same layout (for recorded seeds).
class FuzzInputWriter {
public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Le16(std::uint16_t value);
    void Le32(std::uint32_t value);
    void Bytes(const std::uint8_t* bytes, std::size_t count) {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    }
    void Text(const std::string& text);
    const std::vector<std::uint8_t>& Data() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace Fuzz
