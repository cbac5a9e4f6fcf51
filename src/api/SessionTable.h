// The process-wide table of the ten sessions that callers open and name by id,
// with the library's initialised flag. Every slot operation and every change of
// the flag takes the table lock; an open holds it throughout, so acquires,
// releases and closes of other sessions wait while a session opens.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct SessionSlot {
    std::unique_ptr<Session> session; // null while free or still opening
    std::uint32_t useCount = 0;       // calls holding the session through a guard
    std::uint8_t closing = 0;         // closed; destroyed at the last release
    std::uint32_t sessionId = 0;      // 0 while free or still opening
    std::atomic<std::uint32_t> inUse{0};

    // Every field to 0; the session is handed to the caller, who destroys it
    // once the table lock is left.
    std::unique_ptr<Session> Clear();
};

class SessionTable {
public:
    static constexpr std::size_t SLOT_COUNT = 10;
    // Population attempts of one open, and the pause after the first busy driver.
    static constexpr int OPEN_ATTEMPTS = 20;
    static constexpr DWORD BUSY_PAUSE_MILLISECONDS = 100;

    // The table, made on first use (next id 1, ten free slots).
    static SessionTable& Instance();

    // Read without the lock by every framed call.
    bool IsInitialized() const { return initialized_.load(); }
    // Once however many threads ask at once: drops every session and marks the
    // library initialised. A call while initialised changes nothing and does not
    // wait for an open in progress.
    void Initialize();
    // Drops every session, then the dictionary cache and the handle registry,
    // and marks the library uninitialised; 0xA001000C when it was not
    // initialised.
    CConsolidatedError Finalize();
    // Claims a slot and populates a session in it, up to OPEN_ATTEMPTS times;
    // writes the new id, or 0 on failure. Whatever way it ends, a failed open
    // leaves every slot as it was. 0xA001000C when not initialised.
    CConsolidatedError Open(DWORD* sessionId);
    // Closes at once, or at the last release while calls hold the session.
    // 0xA001000C when not initialised.
    CConsolidatedError Close(DWORD sessionId);
    // Borrows an open session that is not closing (use count + 1).
    CConsolidatedError Acquire(DWORD sessionId, Session** session);
    // Gives a borrowed session back and completes a deferred close.
    CConsolidatedError Release(Session* session);
    // Clears a slot that is in use, closing and idle; returns its session for
    // the caller to destroy after leaving the lock (null when nothing was freed).
    std::unique_ptr<Session> FreeSlotIfIdle(std::size_t slot);

    // For tests and tools: what a slot holds now.
    struct SlotState {
        bool hasSession;
        std::uint32_t useCount;
        std::uint8_t closing;
        std::uint32_t sessionId;
        std::uint32_t inUse;
        friend bool operator==(const SlotState&, const SlotState&) = default;
    };
    std::array<SlotState, SLOT_COUNT> Slots() const;
    DWORD NextSessionId() const;
    // Sessions dropped by Initialize or Finalize that calls still hold.
    std::size_t DetachedSessions() const;

private:
    SessionTable();
    static void resetProcessState();

    // A session dropped from the table while calls still held it.
    struct Detached {
        std::unique_ptr<Session> session;
        std::uint32_t useCount;
    };

    // The first slot whose in-use word turns from 0 to 1, or null.
    SessionSlot* claimSlot();
    // Empties every slot, the caller holding the lock. A session that no call
    // is using is returned for the caller to destroy after leaving the lock; one
    // still borrowed is kept aside and destroyed at its call's release.
    std::vector<std::unique_ptr<Session>> detachAll();
    SessionSlot* slotOfId(DWORD sessionId, bool acquirable);
    CConsolidatedError populateInto(SessionSlot& slot);

    mutable std::mutex lock_;
    std::atomic<bool> initialized_{false};
    DWORD nextSessionId_ = 1;
    std::array<SessionSlot, SLOT_COUNT> slots_;
    std::vector<Detached> detached_;
};
