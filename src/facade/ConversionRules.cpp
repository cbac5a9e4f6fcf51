#include "ConversionRules.h"

#include "platform/TextConversion.h"

#include <cstring>

namespace AxoData {

std::u16string ManagedText(const char* array, std::size_t size) {
    if (size == 0) {
        return {};
    }
    const void* end = std::memchr(array, 0, size - 1);
    std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - array) : size - 1;
    Platform::WideString wide = Platform::NarrowToWide(std::string(array, length));
    return std::u16string(wide.begin(), wide.end());
}

} // namespace AxoData
