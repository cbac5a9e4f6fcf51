/*
 * Hands out numeric handles by key and keeps them stable until a clear. GetHandle joins the kind's
 * prefix and the name, then finds the key or draws the next number under the lock. Clear drops the
 * map, restarts the numbers and raises the generation, which is how handles kept in a HandleMemo
 * become stale.
 */
#include "HandleManager.h"

#include "platform/ProcessState.h"

namespace {

// Set by Instance(), so the reset hook can clear an existing registry without creating one.
HandleManager* registry = nullptr;

// Tests start from an empty registry.
const bool resetRegistered = Platform::RegisterProcessStateReset([] {
    if (registry != nullptr) {
        registry->Clear();
    }
});

} // namespace

HandleManager* HandleManager::Instance() {
    // Created once; it lives to the end of the process.
    static HandleManager* const instance = [] {
        registry = new HandleManager();
        return registry;
    }();
    std::lock_guard<std::mutex> guard(instance->lock_);
    instance->ensureMap();
    return instance;
}

void HandleManager::ensureMap() {
    if (names_ == nullptr) {
        names_ = std::make_unique<std::map<std::string, DWORD>>();
        nextHandle_ = 1;
    }
}

const char* HandleManager::PrefixOf(DWORD kind) {
    switch (kind) {
    case HANDLE_KIND_DISK:
        return "Disk";
    case HANDLE_KIND_CONTROLLER:
        return "Controller";
    case HANDLE_KIND_PORT:
        return "Port";
    case HANDLE_KIND_PHY:
        return "Phy";
    case HANDLE_KIND_ARRAY:
        return "Array";
    case HANDLE_KIND_VOLUME:
        return "Volume";
    default:
        return "Other";
    }
}

DWORD HandleManager::GetHandle(DWORD kind, const char* name) {
    std::string key = PrefixOf(kind);
    // A null name shares the key of an empty one.
    key += name != nullptr ? name : "";
    std::lock_guard<std::mutex> guard(lock_);
    // A clear since Instance() leaves no map: start a new one.
    ensureMap();
    // The counter moves only for a new key: after a clear, "DiskA" gets 1, "PortA" gets 2, and
    // "DiskA" again gets 1.
    auto [position, inserted] = names_->try_emplace(key, nextHandle_);
    if (inserted) {
        ++nextHandle_;
    }
    return position->second;
}

void HandleManager::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    names_.reset();
    nextHandle_ = 1;
    generation_.fetch_add(1, std::memory_order_release);
}
