// What Load, Update and Action hand to the application: a dictionary from a
// signed 32-bit key to an object, and the list of errors kept under key 0; and
// the dictionary of an action's parameters.
#pragma once

#include "AxoError.h"

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AxoData {

using Object = std::any;
using ResultDictionary = std::map<std::int32_t, Object>;
// The failures of one call, in the order they happened. Key 0 holds the list
// through a shared pointer, never the list itself:
//   std::any_cast<std::shared_ptr<ErrorList>>(result.at(ErrorListKey))
using ErrorList = std::vector<std::shared_ptr<AxoError>>;
// The parameters of an action, each boxed as exactly the type its key names.
using ParameterDictionary = std::map<std::u16string, Object>;

// The fixed keys; every other key is a handle, which is never 0.
inline constexpr std::int32_t ErrorListKey = 0;          // std::shared_ptr<ErrorList>, only when not empty
inline constexpr std::int32_t SystemInfoKey = -1;        // std::shared_ptr<managed_SystemInfo>
inline constexpr std::int32_t StorageFilterInfoKey = -2; // std::shared_ptr<managed_StorageFilterInfo>

// A handle is stored under its 32-bit pattern.
inline std::int32_t KeyOfHandle(std::uint32_t handle) {
    return static_cast<std::int32_t>(handle);
}

} // namespace AxoData
