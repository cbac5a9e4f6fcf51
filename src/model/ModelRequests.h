// Helpers for the driver requests the model sends: every one goes to the
// controller's device entry and, unless said otherwise, is verified as it is
// sent, so a reply that fails its checks makes the send fail.
#pragma once

#include "locator/DeviceLocatorTable.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Model {

template <typename Request, typename... Arguments>
std::unique_ptr<Request> MakeVerifiedRequest(Arguments&&... arguments) {
    auto request = std::make_unique<Request>(std::forward<Arguments>(arguments)...);
    request->SetAutoVerify(true);
    return request;
}

// The number that names a device entry in handle names for the life of the
// process: the low 32 bits of the entry's address, read as signed.
inline int DeviceEntryNumber(const DeviceLocatorEntry* entry) {
    return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entry)));
}

} // namespace Model
