/*
 * Ties a session to the scope of one call. Acquire either builds an owned session or borrows one
 * from SessionTable, and Release undoes whichever happened. Acquire once per guard until Release:
 * a second borrow would overwrite the pointer, and the first session's use count would never fall.
 */
#include "SessionGuard.h"

#include "SessionTable.h"

SessionGuard::~SessionGuard() {
    if (session_ != nullptr) {
        Release();
    }
}

CConsolidatedError SessionGuard::Acquire(DWORD sessionId, Session** session) {
    if (sessionId == 0) {
        owned_ = std::make_unique<Session>();
        session_ = owned_.get();
        CConsolidatedError error = owned_->Populate();
        if (CConsolidatedError::IsError(error)) {
            owned_.reset();
            session_ = nullptr;
            return error;
        }
        *session = session_;
        return error;
    }
    Session* borrowed = nullptr;
    CConsolidatedError error = SessionTable::Instance().Acquire(sessionId, &borrowed);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    session_ = borrowed;
    referenced_ = true;
    *session = borrowed;
    return error;
}

// Both branches clear session_, so a second call, or the destructor after it, does nothing.
CConsolidatedError SessionGuard::Release() {
    CConsolidatedError result;
    if (referenced_) {
        result = SessionTable::Instance().Release(session_);
        referenced_ = false;
        session_ = nullptr;
    }
    if (owned_ != nullptr) {
        owned_.reset();
        session_ = nullptr;
    }
    return result;
}
