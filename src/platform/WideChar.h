// The character type of the library's UTF-16 texts: Windows' WCHAR, which is
// wchar_t there and char16_t elsewhere. A header of its own so that the records
// an application sees need no other platform definition.
#pragma once

#if defined(_WIN32)
typedef wchar_t WCHAR; // as the system headers declare it
#else
using WCHAR = char16_t;
#endif
