// Initialisation of the C API and its sessions: the initialised flag and the
// four functions that manage the session table.
#pragma once

#include "errors/KraError.h"

// Set by KraInitialize, cleared by KraFinalize.
bool KraIsInitialized();

// Clears the session table once and marks the library initialised; a call while
// initialised changes nothing.
_KRA_Error KraInitialize();
// Drops every session, the dictionary cache and the handle registry (handles
// start again at 1) and marks the library uninitialised.
_KRA_Error KraFinalize();
// Opens a session and writes its id (0 on failure).
_KRA_Error KraSessionOpen(DWORD* sessionId);
// Closes the session, at once or when the last call holding it returns.
_KRA_Error KraSessionClose(DWORD sessionId);
