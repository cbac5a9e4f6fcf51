/*
 * Implements BSTR and VARIANT handling on malloc and free. A BSTR points past its length prefix,
 * at the first character, so the functions here step back through prefixOf to find the length or
 * the start of the block. Only strings made by this SysAllocString may be passed to them.
 */
#include "ComValues.h"

#include "TextConversion.h"

#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

// A BSTR is preceded by its length in bytes (32 bits) and followed by a terminator.
constexpr std::size_t LENGTH_PREFIX = sizeof(std::uint32_t);

std::uint32_t* prefixOf(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(text) - LENGTH_PREFIX);
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t units = WideLength(text);
    // For "AB" this is 4 + (2 + 1) * 2 = 10 bytes, and the prefix stores 4, leaving out the
    // terminator.
    auto* block = static_cast<std::uint8_t*>(std::malloc(LENGTH_PREFIX + (units + 1) * sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    auto bytes = static_cast<std::uint32_t>(units * sizeof(OLECHAR));
    std::memcpy(block, &bytes, LENGTH_PREFIX);
    auto* result = reinterpret_cast<BSTR>(block + LENGTH_PREFIX);
    std::memcpy(result, text, (units + 1) * sizeof(OLECHAR));
    return result;
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        // free needs the address malloc returned, which is the prefix and not the text.
        std::free(prefixOf(text));
    }
}

UINT SysStringLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, prefixOf(text), LENGTH_PREFIX);
    return bytes / sizeof(OLECHAR);
}

void VariantInit(VARIANT* value) {
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    // Zeroing drops the freed pointer, so clearing the same value twice is harmless.
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
    return S_OK;
}

} // namespace Platform
