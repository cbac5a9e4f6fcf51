// Handles the registry gave for names derived from one object, kept on the
// object so that asking again skips building the name and searching the map.
// A kept handle holds until the registry's next clear: until then its key stays
// registered with the same handle, so the answer is the registry's own, and a
// name asked for the first time is still registered in the order of the asks.
#pragma once

#include "HandleManager.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <std::size_t Slots> class HandleMemo {
public:
    HandleMemo() = default;
    HandleMemo(const HandleMemo&) = delete;
    HandleMemo& operator=(const HandleMemo&) = delete;

    // The handle kept in the slot since the last clear, else the one that
    // registerName() returns, kept from then on. Safe from several threads: two
    // that miss together register the same key and keep the same handle.
    template <typename Register> DWORD Get(std::size_t slot, Register&& registerName) const {
        // Read before registering: a clear in between leaves the kept value stale.
        std::uint64_t generation = HandleManager::Generation();
        std::uint64_t kept = slots_.at(slot).load(std::memory_order_relaxed);
        if ((kept >> 32) == generation) {
            return static_cast<DWORD>(kept);
        }
        DWORD handle = registerName();
        slots_.at(slot).store((generation << 32) | handle, std::memory_order_relaxed);
        return handle;
    }

    // Forgets every kept handle: the names they came from have changed.
    void Forget() {
        for (std::atomic<std::uint64_t>& slot : slots_) {
            slot.store(0, std::memory_order_relaxed);
        }
    }

private:
    // The registry's generation in the high half (0: nothing kept), the handle in the low.
    mutable std::array<std::atomic<std::uint64_t>, Slots> slots_{};
};
