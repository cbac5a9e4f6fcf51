// Compile-time checking of printf-style formats. On MinGW the library prints with
// the runtime's C99 functions (%zu, %lld, truncation that always terminates), whose
// format dialect the compiler calls gnu_printf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#if defined(__MINGW32__)
#if !defined(__USE_MINGW_ANSI_STDIO) || !__USE_MINGW_ANSI_STDIO
#error "AxoData needs the C99 printf functions of the MinGW runtime (__USE_MINGW_ANSI_STDIO)"
#endif
#define AXO_PRINTF_FORMAT(formatIndex, firstArgument)                                                        \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define AXO_PRINTF_FORMAT(formatIndex, firstArgument)                                                        \
    __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// The compiler checks narrow formats itself (AXO_PRINTF_FORMAT). A format of another
// character type is checked here: it must be a constant, and every conversion must
// take the argument of the type that printf reads for it, as the compiler would
// demand of the same narrow format. No %n, no positional arguments.
namespace PrintfFormat {

// What printf reads for an argument, after the default argument promotions.
enum class Kind : unsigned char { Int, Long, LongLong, Double, LongDouble, Text, Pointer, Unsupported };

template <typename T> constexpr Kind KindOf() {
    using U = std::remove_cv_t<std::decay_t<T>>;
    if constexpr (std::is_enum_v<U>) {
        // A scoped enumeration is not promoted; printf cannot read it.
        if constexpr (std::is_convertible_v<U, std::underlying_type_t<U>>) {
            return KindOf<std::underlying_type_t<U>>();
        } else {
            return Kind::Unsupported;
        }
    } else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>) {
        return Kind::Long;
    } else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>) {
        return Kind::LongLong;
    } else if constexpr (std::is_integral_v<U>) {
        // bool, the character types, short and int all reach printf as an int.
        return sizeof(U) <= sizeof(int) ? Kind::Int : Kind::Unsupported;
    } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
        return Kind::Double;
    } else if constexpr (std::is_same_v<U, long double>) {
        return Kind::LongDouble;
    } else if constexpr (std::is_pointer_v<U>) {
        return std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char> ? Kind::Text : Kind::Pointer;
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return Kind::Pointer;
    } else {
        return Kind::Unsupported;
    }
}

template <typename Char> constexpr bool IsDigit(Char c) {
    return c >= '0' && c <= '9';
}

// True when the format's conversions take exactly the arguments of the given kinds.
template <typename Char> constexpr bool Matches(const Char* format, const Kind* kinds, std::size_t count) {
    if (format == nullptr) {
        return false;
    }
    std::size_t next = 0;
    auto take = [&](Kind needed) {
        if (next >= count) {
            return false;
        }
        Kind given = kinds[next++];
        return given == needed || (needed == Kind::Pointer && given == Kind::Text);
    };
    for (std::size_t i = 0; format[i] != 0; ++i) {
        if (format[i] != '%') {
            continue;
        }
        ++i;
        if (format[i] == '%') {
            continue;
        }
        while (format[i] == '-' || format[i] == '+' || format[i] == ' ' || format[i] == '#' ||
               format[i] == '0' || format[i] == '\'') {
            ++i;
        }
        // A width and a precision: each a number, or '*' taking an int argument.
        auto skipNumber = [&] {
            if (format[i] == '*') {
                ++i;
                return take(Kind::Int);
            }
            while (IsDigit(format[i])) {
                ++i;
            }
            return true;
        };
        if (!skipNumber()) {
            return false;
        }
        if (format[i] == '.') {
            ++i;
            if (!skipNumber()) {
                return false;
            }
        }
        enum class Length {
            None,
            Short,
            Long,
            LongLong,
            Size,
            IntMax,
            PtrDiff,
            LongDouble
        } length = Length::None;
        if (format[i] == 'h' || format[i] == 'l') {
            bool doubled = format[i + 1] == format[i];
            length = format[i] == 'h' ? Length::Short : doubled ? Length::LongLong : Length::Long;
            i += doubled ? 2 : 1;
        } else {
            constexpr struct {
                char letter;
                Length length;
            } modifiers[] = {{'z', Length::Size},
                             {'j', Length::IntMax},
                             {'t', Length::PtrDiff},
                             {'L', Length::LongDouble}};
            for (const auto& modifier : modifiers) {
                if (format[i] == modifier.letter) {
                    length = modifier.length;
                    ++i;
                    break;
                }
            }
        }
        Kind needed = Kind::Unsupported;
        switch (format[i]) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            switch (length) {
            case Length::None:
            case Length::Short:
                needed = Kind::Int;
                break;
            case Length::Long:
                needed = Kind::Long;
                break;
            case Length::LongLong:
                needed = Kind::LongLong;
                break;
            case Length::Size:
                needed = KindOf<std::size_t>();
                break;
            case Length::IntMax:
                needed = KindOf<std::intmax_t>();
                break;
            case Length::PtrDiff:
                needed = KindOf<std::ptrdiff_t>();
                break;
            case Length::LongDouble:
                return false;
            }
            break;
        case 'c':
            needed = length == Length::None ? Kind::Int : Kind::Unsupported;
            break;
        case 's':
            needed = length == Length::None ? Kind::Text : Kind::Unsupported;
            break;
        case 'p':
            needed = length == Length::None ? Kind::Pointer : Kind::Unsupported;
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            needed = length == Length::None || length == Length::Long ? Kind::Double
                     : length == Length::LongDouble                   ? Kind::LongDouble
                                                                      : Kind::Unsupported;
            break;
        default:
            return false; // %n, a positional argument, an unknown or a missing conversion
        }
        if (needed == Kind::Unsupported || !take(needed)) {
            return false;
        }
    }
    return next == count;
}

// Reached only when a format does not match its arguments: the call is then no
// constant expression and the program does not compile.
void FormatDoesNotMatchItsArguments();

// A format checked against the types of its arguments when the program is compiled.
template <typename Char, typename... Arguments> class Checked {
public:
    consteval Checked(const Char* format) : text_(format) {
        constexpr Kind kinds[sizeof...(Arguments) + 1] = {KindOf<Arguments>()..., Kind::Unsupported};
        if (!Matches<Char>(text_, kinds, sizeof...(Arguments))) {
            FormatDoesNotMatchItsArguments();
        }
    }
    const Char* Text() const { return text_; }

private:
    const Char* text_;
};

} // namespace PrintfFormat
