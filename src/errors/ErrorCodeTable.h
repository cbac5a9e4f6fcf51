// Texts of the library's error codes, as the code string of a type-4 error shows them.
#pragma once

#include <cstdint>

namespace ErrorCodeTable {

// The text of a code, or null when the table has no row for it.
const char* TextOf(std::uint32_t code);

} // namespace ErrorCodeTable
