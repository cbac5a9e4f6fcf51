#include "KraLibrary.h"

#include "SessionTable.h"

namespace {

using Error = CConsolidatedError;

Error notInitialized() {
    Error error;
    error.SetError(Error::ZUL_ERROR_NOT_INITIALIZED);
    return error;
}

} // namespace

bool KraIsInitialized() {
    return SessionTable::Instance().IsInitialized();
}

_KRA_Error KraInitialize() {
    SessionTable::Instance().Initialize();
    return ConvertToKraError(Error());
}

_KRA_Error KraFinalize() {
    return ConvertToKraError(SessionTable::Instance().Finalize());
}

_KRA_Error KraSessionOpen(DWORD* sessionId) {
    SessionTable& table = SessionTable::Instance();
    if (!table.IsInitialized()) {
        return ConvertToKraError(notInitialized());
    }
    if (sessionId == nullptr) {
        Error error;
        error.SetError(Error::ZUL_ERROR_INVALID_SESSION);
        return ConvertToKraError(error);
    }
    return ConvertToKraError(table.Open(sessionId));
}

_KRA_Error KraSessionClose(DWORD sessionId) {
    return ConvertToKraError(SessionTable::Instance().Close(sessionId));
}
