/*
 * Compares serial numbers through views into the callers' text, so only TrimSerial makes a copy.
 */
#include "SerialNumberMatch.h"

namespace {

constexpr std::size_t MATCHER_PREFIX = 14;

std::string_view trimmed(std::string_view text, std::string_view removed) {
    std::size_t first = text.find_first_not_of(removed);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(removed);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string TrimSerial(std::string_view serial) {
    // Passed on with its size because the set contains a zero byte, at which a C string would end.
    static constexpr char removed[] = {' ', '\t', '\n', '\v', '\f', '\r', '\0'};
    return std::string(trimmed(serial, std::string_view(removed, sizeof removed)));
}

// Only blanks are dropped here: "AB " matches "AB", but a trailing zero byte still makes a
// difference.
bool SerialNumbersMatch(std::string_view first, std::string_view second) {
    return trimmed(first, " ") == trimmed(second, " ");
}

// The order of the arguments matters: "ABC" accepts "ABCD", but "ABCD" does not accept "ABC".
bool SerialMatcherAccepts(std::string_view first, std::string_view second) {
    if (second.substr(0, first.size()) == first) {
        return true;
    }
    if (first.size() < MATCHER_PREFIX) {
        return false;
    }
    return first.find(second.substr(0, MATCHER_PREFIX)) != std::string_view::npos;
}
