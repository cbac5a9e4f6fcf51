// The frame of every C API function that works on the model: not initialised
// gives 0xA001000C; otherwise the session guard acquires the caller's session
// (or builds a private one for the id 0), the worker runs on it, the guard
// releases (its result is discarded), and the running error becomes the record.
// Within the call, the middleware is asked for the drives' current addresses
// once (DriveLookupScope).
#pragma once

#include "KraLibrary.h"
#include "LegacyAddressLookup.h"
#include "SessionGuard.h"
#include "SessionTable.h"

#include "errors/KraError.h"

template <typename Worker> _KRA_Error RunKraFrame(DWORD sessionId, Worker&& worker) {
    CConsolidatedError error;
    DriveLookupScope lookups;
    SessionTable::Instance();
    SessionGuard guard;
    if (!KraIsInitialized()) {
        error.SetError(CConsolidatedError::ZUL_ERROR_NOT_INITIALIZED);
    } else {
        Session* session = nullptr;
        error = guard.Acquire(sessionId, &session);
        if (CConsolidatedError::IsSuccessful(error)) {
            error = worker(session);
        }
    }
    guard.Release();
    return ConvertToKraError(CConsolidatedError(error));
}
