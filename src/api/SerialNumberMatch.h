// The ways the C API compares disk serial numbers: drivers pad them with
// blanks or zero bytes and some cut them short.
#pragma once

#include <string>
#include <string_view>

// The text without leading and trailing white space and zero bytes.
std::string TrimSerial(std::string_view serial);
// Equal once leading and trailing blanks are removed from both.
bool SerialNumbersMatch(std::string_view first, std::string_view second);
// The read-only-mount matcher: second begins with first; otherwise, when first
// has at least 14 characters, first contains the first 14 characters of second
// (all of second when it is shorter).
bool SerialMatcherAccepts(std::string_view first, std::string_view second);
