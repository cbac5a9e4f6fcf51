#include "FuzzInput.h"

#include <algorithm>

namespace Fuzz {

std::uint8_t FuzzInput::Byte() {
    return AtEnd() ? 0 : data_[position_++];
}

std::uint16_t FuzzInput::Le16() {
    // Read in a statement of its own because C++ does not fix the order of two calls within one
    // expression. Bytes 34 12 give 0x1234.
    std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::uint32_t FuzzInput::Le32() {
    std::uint32_t low = Le16();
    return low | (static_cast<std::uint32_t>(Le16()) << 16);
}

std::vector<std::uint8_t> FuzzInput::Bytes(std::size_t count) {
    std::size_t available = AtEnd() ? 0 : std::min(count, size_ - position_);
    std::vector<std::uint8_t> bytes(data_ + position_, data_ + position_ + available);
    position_ += available;
    return bytes;
}

std::string FuzzInput::Text() {
    std::vector<std::uint8_t> bytes = Bytes(Byte());
    return std::string(bytes.begin(), bytes.end());
}

void FuzzInputWriter::Le16(std::uint16_t value) {
    Byte(static_cast<std::uint8_t>(value));
    Byte(static_cast<std::uint8_t>(value >> 8));
}

void FuzzInputWriter::Le32(std::uint32_t value) {
    Le16(static_cast<std::uint16_t>(value));
    Le16(static_cast<std::uint16_t>(value >> 16));
}

void FuzzInputWriter::Text(const std::string& text) {
    // The length must fit one byte, so a text of 300 characters is cut to 255.
    std::size_t length = std::min<std::size_t>(text.size(), 255);
    Byte(static_cast<std::uint8_t>(length));
    Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), length);
}

} // namespace Fuzz
