// Compile-time checking of printf-style formats. On MinGW the library prints with
// the runtime's C99 functions (%zu, %lld, truncation that always terminates), whose
// format dialect the compiler calls gnu_printf.
#pragma once

#include <cstdio>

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
