/*
 * Keeps the library's initialised flag and opens and closes sessions through the SessionTable.
 * KraInitialize must come first: until then, and again after KraFinalize, the other three
 * functions return ZUL_ERROR_NOT_INITIALIZED. The flag is the gate that RunKraFrame checks through
 * KraIsInitialized before it acquires a session.
 */
#include "KraLibrary.h"

#include "SessionTable.h"

#include "model/CDictionarySingleton.h"
#include "model/HandleManager.h"
#include "model/PopulationMutex.h"
#include "platform/ProcessState.h"

#include <atomic>
#include <mutex>

namespace {

using Error = CConsolidatedError;

// Read without a lock by every framed call; atomic so that a finalisation on
// another thread is seen whole.
std::atomic<bool> initialized{false};

// Runs at static initialisation and registers a callback that clears the flag when the process
// state is reset.
const bool registered = Platform::RegisterProcessStateReset([] { initialized.store(false); });

Error notInitialized() {
    Error error;
    error.SetError(Error::ZUL_ERROR_NOT_INITIALIZED);
    return error;
}

} // namespace

bool KraIsInitialized() { return initialized.load(); }

_KRA_Error KraInitialize() {
    (void)registered;
    SessionTable& table = SessionTable::Instance();
    if (!initialized.load()) {
        // The table is set up before the flag is raised, so a call that sees the flag finds it
        // ready.
        table.Initialize();
        initialized.store(true);
    }
    return ConvertToKraError(Error());
}

_KRA_Error KraFinalize() {
    if (!initialized.load()) {
        // Finalising twice, or before initialising, is an error, while initialising twice
        // succeeds.
        return ConvertToKraError(notInitialized());
    }
    SessionTable::Instance().Finalize();
    {
        // Never while a population reads the cache or registers handles.
        std::lock_guard<std::mutex> population(Model::PopulationMutex());
        CDictionarySingleton::Finalize();
        HandleManager::Instance()->Clear();
    }
    initialized.store(false);
    return ConvertToKraError(Error());
}

_KRA_Error KraSessionOpen(DWORD* sessionId) {
    if (!initialized.load()) {
        return ConvertToKraError(notInitialized());
    }
    if (sessionId == nullptr) {
        Error error;
        error.SetError(Error::ZUL_ERROR_INVALID_SESSION);
        return ConvertToKraError(error);
    }
    return ConvertToKraError(SessionTable::Instance().Open(sessionId));
}

_KRA_Error KraSessionClose(DWORD sessionId) {
    SessionTable::Instance();
    if (!initialized.load()) {
        return ConvertToKraError(notInitialized());
    }
    return ConvertToKraError(SessionTable::Instance().Close(sessionId));
}
