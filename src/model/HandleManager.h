// The handle registry: one process-wide map from a key (the kind's prefix
// followed by the object's name) to a handle drawn from a single counter, so
// that an object found again by a later population gets the handle it had.
#pragma once

#include "platform/Win32Types.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

enum HandleKind : DWORD {
    HANDLE_KIND_DISK = 1,
    HANDLE_KIND_CONTROLLER = 2,
    HANDLE_KIND_PORT = 3,
    HANDLE_KIND_PHY = 4,
    HANDLE_KIND_ARRAY = 5,
    HANDLE_KIND_VOLUME = 6,
    HANDLE_KIND_OTHER = 7,
};

class HandleManager {
public:
    // The registry, with an empty map after its creation and after a clear.
    static HandleManager* Instance();

    // The handle of the key made of the kind's prefix and the name: the one
    // stored for it, else the next one.
    DWORD GetHandle(DWORD kind, const char* name);

    // Forgets every key; numbering restarts at 1.
    void Clear();

    // The number of clears so far, plus 1: a handle got from the registry
    // stays the handle of its key while this stays the same.
    static std::uint32_t Generation() { return generation_.load(std::memory_order_acquire); }

    // "Disk", "Controller", "Port", "Phy", "Array", "Volume", or "Other" for any other kind.
    static const char* PrefixOf(DWORD kind);

private:
    HandleManager() = default;
    // Creates the map when there is none; the caller holds the lock.
    void ensureMap();

    DWORD nextHandle_ = 1;
    std::unique_ptr<std::map<std::string, DWORD>> names_;
    // Guards the map and the counter in Instance, GetHandle and Clear alike, so a
    // clear never overlaps a lookup. It lives as long as the registry.
    std::mutex lock_;
    // Counted up by every clear.
    inline static std::atomic<std::uint32_t> generation_{1};
};
