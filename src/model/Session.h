// One snapshot of the machine's RAID storage: the controllers found at one
// population, each owning its ports, disks, arrays and volumes. Populations of
// the whole process are serialised by the population mutex.
#pragma once

#include "Controller.h"

#include "Middleware/Controller.h"
#include "errors/CConsolidatedError.h"
#include "locator/DeviceLocatorTable.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class Session {
public:
    using ControllerList = std::vector<std::unique_ptr<Controller>>;
    // Middleware controller records by ordinal, for one population; not owned.
    using OrdinalMap = std::map<std::uint16_t, ZUL::Controller*>;

    // Entries visited by one walk.
    static constexpr int MAX_WALK_ENTRIES = 50;
    // Attempts of each budget of the middleware wait, and the pause between them.
    static constexpr int MIDDLEWARE_ATTEMPTS = 300;
    static constexpr DWORD MIDDLEWARE_PAUSE_MILLISECONDS = 200;
    // Entry kinds as population tests them.
    static constexpr DWORD FIRST_ENTRY_MASK = 0x60B;
    static constexpr DWORD SATA_KIND_MASK = 0x1 | 0x2 | 0x8;
    static constexpr DWORD NVME_KIND_MASK = 0x400;
    static constexpr DWORD SPANNING_KIND_MASK = 0x200;
    // Drivers older than this pair entries with controllers by table position.
    static constexpr std::uint16_t MIDDLEWARE_MAJOR = 7;
    static constexpr std::uint16_t MIDDLEWARE_MINOR = 5;

    // Empty, both flags clear.
    Session();
    // Destroys the controllers (deleteControllers).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Finds the controllers of the machine and appends them; sets both flags from
    // scratch. Holds the population mutex throughout; whatever way it leaves, the
    // mutex and every device handle are released and no controller is left half
    // built. Exceptions of discovery and of the version getter pass through.
    CConsolidatedError Populate();
    // Populations this thread has started (of any session): what a call learned
    // from the machine before the count changed may be out of date.
    static std::uint64_t PopulationsOnThisThread();

    // Creates a controller of the kind for the entry with the index, populates
    // it and appends it on success; its result goes to error. Returns nonzero to
    // go on with the walk: a SATA or spanning controller that failed with
    // 0xA0040401 lets the walk go on, any other failure ends it.
    int PopulateController(ControllerKind kind, DeviceLocatorEntry* entry, DWORD index,
                           CConsolidatedError& error);

    // The record of the type with the lowest ordinal, removed from the map;
    // (0, null) when there is none.
    static std::pair<std::uint16_t, ZUL::Controller*> takeControllerOfType(OrdinalMap& ordinals,
                                                                           ZUL::zul_controller_type type);

    // Checks every controller's configuration in list order, stopping at the
    // first failure; success for an empty list.
    CConsolidatedError forEachController();

    // Destroys every controller in list order and empties the list.
    void deleteControllers();

    // First match across the controllers in list order; null when none.
    Disk* GetDiskByHandle(DWORD handle) const;
    RaidVolume* GetVolumeByHandle(DWORD handle) const;
    RaidArray* GetArrayByHandle(DWORD handle) const;

    const ControllerList& GetControllers() const { return *current_.load(std::memory_order_acquire); }
    // Set by a population in which exactly two SATA entries ended in success.
    bool HasTwoSataControllers() const { return twoSataControllers != 0; }
    // Set once an NVMe or spanning entry has been handled.
    bool HasNvmeOrSpanning() const { return nvmeOrSpanningAdded != 0; }

    // Takes the controllers and both flags of fresh, a session populated anew,
    // in place of its own; fresh is left empty. Calls walking this session
    // meanwhile go on with the controllers they started with: every list that
    // is replaced stays, unchanged, until the session is destroyed.
    void ReplaceContents(Session& fresh);

private:
    // Visits the entries from first in table order. With ordinals (middleware
    // mode) each entry takes its record and index from them; without, the index
    // is the entry's position.
    void walkEntries(int first, OrdinalMap* ordinals, CConsolidatedError& error, int& sataCount);

    // The list that populations fill and readers see.
    ControllerList& controllers() { return *current_.load(std::memory_order_acquire); }

    // Every list the session has had, the current one last.
    std::vector<std::unique_ptr<ControllerList>> lists_;
    std::atomic<ControllerList*> current_;
    std::mutex replaceLock_;
    std::atomic<std::uint8_t> twoSataControllers{0};
    std::atomic<std::uint8_t> nvmeOrSpanningAdded{0};
};
