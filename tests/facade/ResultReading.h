// Reading what the data source hands back, for the facade's tests: the errors
// under key 0 and the texts of its records.
#pragma once

#include "facade/ResultDictionary.h"

#include <memory>
#include <string>

namespace FacadeTestSupport {

inline std::u16string u16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The text of ASCII characters.
inline std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

inline bool endsWith(const std::u16string& text, const std::u16string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The errors under key 0; none when the key is absent.
inline const AxoData::ErrorList& errorsOf(const AxoData::ResultDictionary& result) {
    static const AxoData::ErrorList none;
    auto entry = result.find(AxoData::ErrorListKey);
    return entry == result.end() ? none : *std::any_cast<std::shared_ptr<AxoData::ErrorList>>(entry->second);
}

} // namespace FacadeTestSupport
