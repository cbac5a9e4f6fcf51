#include "TextConversion.h"

#include "Memory.h"
#include "ThreadState.h"

#include <cstring>

namespace Platform {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The UTF-8 bytes of one code point; returns their number.
std::size_t encodeUtf8(char32_t code, char (&bytes)[4]) {
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t code) {
    char bytes[4];
    out.append(bytes, encodeUtf8(code, bytes));
}

void appendUtf16(WideString& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<WCHAR>(code));
    } else {
        // What is left after the subtraction fits in 20 bits, split ten and ten. U+1F600 leaves
        // 0xF600, which gives D83D and DE00.
        code -= 0x10000;
        out.push_back(static_cast<WCHAR>(0xD800 + (code >> 10)));
        out.push_back(static_cast<WCHAR>(0xDC00 + (code & 0x3FF)));
    }
}

// The code point that starts at text[i]; i moves past it. An unpaired surrogate
// is U+FFFD.
template <typename Unit> char32_t nextCodePoint(const Unit* text, std::size_t length, std::size_t& i) {
    char32_t unit = static_cast<char16_t>(text[i++]);
    if (unit >= 0xD800 && unit < 0xDC00 && i < length) {
        char32_t low = static_cast<char16_t>(text[i]);
        if (low >= 0xDC00 && low < 0xE000) {
            ++i;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return unit >= 0xD800 && unit < 0xE000 ? replacementCharacter : unit;
}

std::string wideToUtf8(const WCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length;) {
        appendUtf8(out, nextCodePoint(text, length, i));
    }
    return out;
}

} // namespace

WideString NarrowToWide(const char* text) {
    if (text == nullptr) {
        return {};
    }
    return NarrowToWide(std::string(text));
}

WideString NarrowToWide(const std::string& text) {
    WideString out;
    // Enough for the whole result: a sequence of one to three bytes gives one unit, and four bytes
    // give two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and miss the range tests
        // below.
        auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = byte;
        std::size_t extra = 0;
        if (byte >= 0xF0 && byte < 0xF8) {
            code = byte & 0x07;
            extra = 3;
        } else if (byte >= 0xE0) {
            code = byte & 0x0F;
            // Bytes from 0xF8 up also land in this branch; zero extra bytes makes them invalid.
            extra = byte < 0xF0 ? 2 : 0;
        } else if (byte >= 0xC0) {
            code = byte & 0x1F;
            extra = 1;
        }
        // A byte from 0x80 up with no extra bytes, such as a stray continuation byte, starts no
        // sequence.
        bool valid = byte < 0x80 || extra > 0;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and numbers past U+10FFFF are no characters.
        constexpr char32_t shortestOf[] = {0, 0x80, 0x800, 0x10000};
        // The array is indexed by the number of extra bytes. C0 80 decodes to 0 with one extra
        // byte, below 0x80, so it is rejected and its bytes become U+00C0 and U+0080.
        if (valid && (code < shortestOf[extra] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) {
            // A byte that starts no valid sequence stands for itself (Latin-1).
            appendUtf16(out, byte);
            // Only one byte is skipped, so a valid sequence starting right after it is still
            // found.
            ++i;
            continue;
        }
        appendUtf16(out, code);
        i += 1 + extra;
    }
    return out;
}

WideString WidePrefix(const std::string& text, std::size_t maxUnits) {
    WideString wide = NarrowToWide(text);
    if (wide.size() > maxUnits) {
        std::size_t length = maxUnits;
        if (length > 0 && wide[length - 1] >= 0xD800 && wide[length - 1] < 0xDC00) {
            --length;
        }
        wide.resize(length);
    }
    return wide;
}

#if defined(_WIN32)

// Fewer characters are tried until their text fits; a cut never splits a
// surrogate pair.
std::size_t WideToAnsiInto(const char16_t* text, std::size_t length, char* out, std::size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return 0;
    }
    const std::size_t room = outSize - 1;
    std::size_t characters = length < room ? length : room;
    int written = 0;
    while (characters > 0) {
        if (characters < length && text[characters - 1] >= 0xD800 && text[characters - 1] < 0xDC00) {
            --characters;
            continue;
        }
        written = ::WideCharToMultiByte(CP_THREAD_ACP, 0, reinterpret_cast<const WCHAR*>(text),
                                        static_cast<int>(characters), out, static_cast<int>(room), nullptr,
                                        nullptr);
        if (written > 0) {
            break;
        }
        --characters;
    }
    const auto size = static_cast<std::size_t>(written > 0 ? written : 0);
    std::memset(out + size, 0, outSize - size);
    return size;
}

#else

std::size_t WideToAnsiInto(const char16_t* text, std::size_t length, char* out, std::size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return 0;
    }
    std::size_t size = 0;
    for (std::size_t i = 0; i < length;) {
        char bytes[4];
        const std::size_t count = encodeUtf8(nextCodePoint(text, length, i), bytes);
        if (size + count > outSize - 1) {
            SecureWipe(bytes, sizeof bytes);
            break;
        }
        std::memcpy(out + size, bytes, count);
        size += count;
        SecureWipe(bytes, sizeof bytes);
    }
    std::memset(out + size, 0, outSize - size);
    return size;
}

#endif

// The text must not be null and must be terminated; WideToNarrow checks for null before calling.
std::size_t WideLength(const WCHAR* text) {
    std::size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

std::string WideToNarrow(const WCHAR* text) {
    if (text == nullptr) {
        return {};
    }
    return wideToUtf8(text, WideLength(text));
}

std::string WideToNarrow(const WideString& text) {
    return wideToUtf8(text.data(), text.size());
}

#if defined(_WIN32)

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow,
                        int narrowSize, LPCCH defaultChar, LPBOOL usedDefaultChar) {
    if (codePage != CP_UTF8) {
        return ::WideCharToMultiByte(codePage, flags, wide, wideLength, narrow, narrowSize, defaultChar,
                                     usedDefaultChar);
    }
    // UTF-8 takes no default character; say that none was used, as elsewhere.
    int result =
        ::WideCharToMultiByte(codePage, flags, wide, wideLength, narrow, narrowSize, nullptr, nullptr);
    if (result != 0 && usedDefaultChar != nullptr) {
        *usedDefaultChar = FALSE;
    }
    return result;
}

#else

// The code page and flags are ignored: the output is UTF-8 whatever is asked for.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideLength, LPSTR narrow, int narrowSize, LPCCH,
                        LPBOOL usedDefaultChar) {
    if (wide == nullptr || wideLength == 0 || narrowSize < 0 || (narrow == nullptr && narrowSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = FALSE;
    }
    // A negative length takes in the terminator, so it is converted and counted as well; an
    // explicit length adds none. With -1, the one-unit text U+00E9 gives 3 bytes.
    std::size_t length = wideLength < 0 ? WideLength(wide) + 1 : static_cast<std::size_t>(wideLength);
    std::string converted = wideToUtf8(wide, length);
    // A size of zero asks only for the number of bytes needed.
    if (narrowSize == 0) {
        return static_cast<int>(converted.size());
    }
    // Nothing is copied when the result does not fit, not even a part of it.
    if (converted.size() > static_cast<std::size_t>(narrowSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(narrow, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}

#endif

} // namespace Platform
