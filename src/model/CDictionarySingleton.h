// The process-wide cache of what the RAID driver says about its dictionaries:
// each interface's supported-dictionaries answer and the fields answer of each
// dictionary it supports. The first controller that needs them fills the cache
// on its own device; later controllers, for any device, reuse the answers. The
// library's finalisation drops it.
#pragma once

#include "errors/CConsolidatedError.h"
#include "platform/Win32Types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

class CIoctlDictionaryRequest;
class CIoctlDictionaryFields;
class CIoctlSupportedDictionaries;

class CDictionarySingleton {
public:
    // Slot 0: supported dictionaries of the RAID port, 1: of the miniport; then a
    // fields request for the controller, end device, port and phy dictionaries,
    // each first for the RAID port and then for the miniport (slots 2 to 9).
    static constexpr std::size_t SLOT_COUNT = 10;

    // The cache's own lock. Filling and finalisation both take it, and readers hold
    // it while they use the instance or a request in it, so that a finalisation
    // during a population cannot free requests under it. Recursive: a reader may
    // fill while holding it. Taken after the population mutex and before any
    // request lock or device-entry event.
    static std::recursive_mutex& CacheLock();

    // The instance, created empty on first use. Use it with CacheLock held.
    static CDictionarySingleton* GetInstance();
    // Clears the filled flag and deletes the instance with every request it holds;
    // the next GetInstance creates a new empty one.
    static void Finalize();
    static bool IsFilled();

    ~CDictionarySingleton();
    CDictionarySingleton(const CDictionarySingleton&) = delete;
    CDictionarySingleton& operator=(const CDictionarySingleton&) = delete;

    // Fills the cache from the device unless it is filled already; raidOnly skips
    // every miniport request. Returns the filling's error and assigns it to error
    // when it failed.
    CConsolidatedError Invoke(CConsolidatedError& error, HANDLE device, bool raidOnly);

    // The held supported-dictionaries request of an interface, or null.
    CIoctlSupportedDictionaries* GetSupportedDictionaries(bool raidInterface) const;
    // The held fields request of an interface for dictionary 1, 8, 2 or 4; null for
    // another dictionary or an empty slot.
    CIoctlDictionaryFields* GetDictionaryFields(bool raidInterface, DWORD dictionaryId) const;
    // The cached SupportedMask of an interface; 0 when its slot is empty.
    DWORD GetSupportedMask(bool raidInterface) const;

private:
    CDictionarySingleton();

    void sendSupported(CConsolidatedError& running, HANDLE device, bool raidInterface);
    void sendFields(CConsolidatedError& running, HANDLE device, bool raidInterface, std::size_t step);

    std::array<std::unique_ptr<CIoctlDictionaryRequest>, SLOT_COUNT> slots_;
};
