// The per-call guard through which a C API function works on a session: it
// borrows an open session from the table by id, or builds a private one for the
// id 0, and gives it back (or destroys it) when the call ends, also when an
// exception passes.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <memory>

class SessionGuard {
public:
    SessionGuard() = default;
    // Releases a session still held; the result is discarded.
    ~SessionGuard();
    SessionGuard(const SessionGuard&) = delete;
    SessionGuard& operator=(const SessionGuard&) = delete;

    // Id 0: a new session populated once (no repetition, no consistency check).
    // Other ids: the open session of the table (SessionTable::Acquire).
    CConsolidatedError Acquire(DWORD sessionId, Session** session);
    // Gives a borrowed session back, destroys an owned one.
    CConsolidatedError Release();

    Session* GetSession() const { return session_; }

private:
    Session* session_ = nullptr;
    std::unique_ptr<Session> owned_;
    bool referenced_ = false;
};
