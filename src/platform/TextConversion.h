// Conversions between narrow (UTF-8) text and UTF-16, independent of the
// process locale.
#pragma once

#include "Win32Types.h"

#include <string>

namespace Platform {

using WideString = std::basic_string<WCHAR>;

// A byte that starts no valid UTF-8 character (texts of a Windows code page) stands
// for the Latin-1 character of its value; a null text gives an empty one.
WideString NarrowToWide(const char* text);
WideString NarrowToWide(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string WideToNarrow(const WCHAR* text);
std::string WideToNarrow(const WideString& text);

// The text converted to UTF-16 and cut to at most maxUnits units; a cut never
// splits a surrogate pair.
WideString WidePrefix(const std::string& text, std::size_t maxUnits);

// The first characters of a UTF-16 text as ANSI text (the thread's ANSI code
// page; UTF-8 elsewhere), converted straight into out: as many whole characters
// as fit in outSize - 1 bytes, then a terminating zero. No other buffer ever
// holds the text, so a password converted here lives only where the caller
// wipes it. Returns the number of bytes before the terminator.
std::size_t WideToAnsiInto(const char16_t* text, std::size_t length, char* out, std::size_t outSize);

// Length in UTF-16 units of a terminated UTF-16 text.
std::size_t WideLength(const WCHAR* text);

// WideCharToMultiByte for CP_UTF8 (and CP_ACP, taken as UTF-8): the Win32
// contract for sizes, -1 input lengths and ERROR_INSUFFICIENT_BUFFER.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow,
                        int narrowSize, LPCCH defaultChar, LPBOOL usedDefaultChar);

} // namespace Platform
