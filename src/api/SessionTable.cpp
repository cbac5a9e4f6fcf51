#include "SessionTable.h"

#include "model/CDictionarySingleton.h"
#include "model/HandleManager.h"
#include "model/PopulationMutex.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"

#include <utility>

namespace {

using Error = CConsolidatedError;

Error notInitialized() {
    Error error;
    error.SetError(Error::ZUL_ERROR_NOT_INITIALIZED);
    return error;
}

Error invalidSession() {
    Error error;
    error.SetError(Error::GENERAL_ERROR_INVALID_VALUE);
    return error;
}

// Gives a claimed slot back unless the open kept it, also when a population
// throws: the half-built session goes with it.
class SlotClaim {
public:
    explicit SlotClaim(SessionSlot& slot) : slot_(slot) {}
    ~SlotClaim() {
        if (!kept_) {
            slot_.Clear();
        }
    }
    // A copy would clear the slot a second time, perhaps after the open had kept it.
    SlotClaim(const SlotClaim&) = delete;
    SlotClaim& operator=(const SlotClaim&) = delete;
    void Keep() { kept_ = true; }

private:
    SessionSlot& slot_;
    bool kept_ = false;
};

} // namespace

std::unique_ptr<Session> SessionSlot::Clear() {
    std::unique_ptr<Session> dropped = std::move(session);
    useCount = 0;
    closing = 0;
    sessionId = 0;
    // Stored last, so that the slot can be claimed again only once its other fields are empty.
    inUse.store(0);
    return dropped;
}

SessionTable::SessionTable() {
    Platform::RegisterProcessStateReset(&SessionTable::resetProcessState);
}

SessionTable& SessionTable::Instance() {
    static SessionTable table;
    return table;
}

void SessionTable::resetProcessState() {
    SessionTable& table = Instance();
    std::vector<std::unique_ptr<Session>> dropped;
    {
        std::lock_guard<std::mutex> guard(table.lock_);
        for (SessionSlot& slot : table.slots_) {
            dropped.push_back(slot.Clear());
        }
        for (Detached& detached : table.detached_) {
            dropped.push_back(std::move(detached.session));
        }
        table.detached_.clear();
        table.nextSessionId_ = 1;
        table.initialized_.store(false);
    }
}

std::vector<std::unique_ptr<Session>> SessionTable::detachAll() {
    std::vector<std::unique_ptr<Session>> idle;
    for (SessionSlot& slot : slots_) {
        std::uint32_t users = slot.useCount;
        std::unique_ptr<Session> session = slot.Clear();
        if (session == nullptr) {
            continue;
        }
        if (users > 0) {
            detached_.push_back({std::move(session), users});
        } else {
            idle.push_back(std::move(session));
        }
    }
    return idle;
}

void SessionTable::Initialize() {
    if (initialized_.load()) {
        return;
    }
    std::vector<std::unique_ptr<Session>> idle;
    std::lock_guard<std::mutex> guard(lock_);
    // Tested again under the lock: of callers that all saw "not initialised",
    // only the first clears the table.
    if (!initialized_.load()) {
        idle = detachAll();
        initialized_.store(true);
    }
    // The idle sessions are destroyed after the lock is left.
}

CConsolidatedError SessionTable::Finalize() {
    std::vector<std::unique_ptr<Session>> idle;
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialized_.load()) {
        return notInitialized();
    }
    idle = detachAll();
    idle.clear();
    {
        // Never while a population reads the cache or registers handles.
        std::lock_guard<std::mutex> population(Model::PopulationMutex());
        CDictionarySingleton::Finalize();
        HandleManager::Instance()->Clear();
    }
    initialized_.store(false);
    return Error();
}

SessionSlot* SessionTable::claimSlot() {
    for (SessionSlot& slot : slots_) {
        // Set anew for each slot, because a failed exchange overwrites it with the value it found.
        std::uint32_t expected = 0;
        if (slot.inUse.compare_exchange_strong(expected, 1)) {
            return &slot;
        }
    }
    return nullptr;
}

// Each attempt starts with a new session, and the slot receives one only after both the population
// and the controller check succeed. When all attempts fail, the last error is returned.
CConsolidatedError SessionTable::populateInto(SessionSlot& slot) {
    Error error;
    int busyResults = 0;
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        error.SetStatus(Error::ERROR_TYPE_NONE, 0);
        auto session = std::make_unique<Session>();
        error = session->Populate();
        if (Error::IsSuccessful(error)) {
            // A failed check counts like a failed population: the session is discarded and the
            // attempt repeated.
            Error check = session->forEachController();
            if (Error::IsError(check)) {
                error = check;
            }
        }
        if (Error::IsSuccessful(error)) {
            slot.session = std::move(session);
            return error;
        }
        // Destroyed before the pause, so that a failed session is not kept during the wait.
        session.reset();
        if (error.GetErrorCode() == Error::GENERAL_ERROR_DRIVER_BUSY) {
            // Busy results are counted over the whole open, not only in a row. The first pauses
            // 100 ms and tries again; the second ends the open, even with other errors in between.
            // Other errors are retried without a pause.
            if (++busyResults == 2) {
                break;
            }
            Platform::Sleep(BUSY_PAUSE_MILLISECONDS);
        }
    }
    return error;
}

CConsolidatedError SessionTable::Open(DWORD* sessionId) {
    Error error;
    *sessionId = 0;
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialized_.load()) {
        return notInitialized();
    }
    if (SessionSlot* slot = claimSlot()) {
        SlotClaim claim(*slot);
        error = populateInto(*slot);
        if (Error::IsSuccessful(error)) {
            slot->useCount = 0;
            slot->closing = 0;
            slot->sessionId = nextSessionId_++;
            *sessionId = slot->sessionId;
            claim.Keep();
        }
    }
    if (Error::IsSuccessful(error) && *sessionId == 0) {
        error.SetError(Error::ZUL_ERROR_INSUFFICIENT_RESOURCES);
    }
    return error;
}

// With acquirable false, closing sessions are found as well, so closing one again before its last
// release still succeeds.
SessionSlot* SessionTable::slotOfId(DWORD sessionId, bool acquirable) {
    for (SessionSlot& slot : slots_) {
        if (slot.inUse.load() != 0 && slot.sessionId == sessionId && (!acquirable || slot.closing == 0)) {
            return &slot;
        }
    }
    return nullptr;
}

CConsolidatedError SessionTable::Close(DWORD sessionId) {
    std::unique_ptr<Session> freed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!initialized_.load()) {
            return notInitialized();
        }
        SessionSlot* slot = slotOfId(sessionId, false);
        if (slot == nullptr) {
            return invalidSession();
        }
        slot->closing = 1;
        freed = FreeSlotIfIdle(static_cast<std::size_t>(slot - slots_.data()));
    }
    return Error();
}

CConsolidatedError SessionTable::Acquire(DWORD sessionId, Session** session) {
    std::lock_guard<std::mutex> guard(lock_);
    SessionSlot* slot = slotOfId(sessionId, true);
    if (slot == nullptr) {
        return invalidSession();
    }
    ++slot->useCount;
    *session = slot->session.get();
    return Error();
}

// Looks the session up by its pointer, since after Finalize it no longer has an id. Each call must
// pair with one successful Acquire.
CConsolidatedError SessionTable::Release(Session* session) {
    std::unique_ptr<Session> freed;
    std::lock_guard<std::mutex> guard(lock_);
    for (std::size_t index = 0; index < SLOT_COUNT; ++index) {
        SessionSlot& slot = slots_[index];
        if (slot.inUse.load() != 0 && slot.session.get() == session) {
            --slot.useCount;
            // Frees the slot only if a close is pending; otherwise the session stays open with a
            // count of 0.
            freed = FreeSlotIfIdle(index);
            return Error();
        }
    }
    for (auto it = detached_.begin(); it != detached_.end(); ++it) {
        if (it->session.get() == session) {
            if (--it->useCount == 0) {
                freed = std::move(it->session);
                detached_.erase(it);
            }
            return Error();
        }
    }
    return invalidSession();
}

std::unique_ptr<Session> SessionTable::FreeSlotIfIdle(std::size_t index) {
    SessionSlot& slot = slots_[index];
    if (slot.inUse.load() != 0 && slot.closing != 0 && slot.useCount == 0) {
        return slot.Clear();
    }
    return nullptr;
}

std::array<SessionTable::SlotState, SessionTable::SLOT_COUNT> SessionTable::Slots() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::array<SlotState, SLOT_COUNT> states{};
    for (std::size_t index = 0; index < SLOT_COUNT; ++index) {
        const SessionSlot& slot = slots_[index];
        states[index] = {slot.session != nullptr, slot.useCount, slot.closing, slot.sessionId,
                         slot.inUse.load()};
    }
    return states;
}

DWORD SessionTable::NextSessionId() const {
    std::lock_guard<std::mutex> guard(lock_);
    return nextSessionId_;
}

std::size_t SessionTable::DetachedSessions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return detached_.size();
}
