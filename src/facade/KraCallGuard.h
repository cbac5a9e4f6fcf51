// The pattern around every C API call of the facade: the call runs inside
// handlers, so that no exception leaves it, and a failure (a thrown error object,
// any other exception, or a record of a non-zero error type) becomes one error
// object with the facade's own lines added, ready to become an AxoError.
#pragma once

#include "ResultDictionary.h"

#include "errors/CConsolidatedError.h"
#include "errors/KraError.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AxoData {

// The facade's lines of one call, per outcome. Empty texts add nothing.
struct KraCallTexts {
    // Added to a caught error object.
    std::vector<std::string> caughtMessages;
    std::string caughtDebug;
    // Any other exception: the message of a new error of code 0xA001000F, then
    // further message lines.
    std::string unknownFault;
    std::vector<std::string> unknownMessages;
    // Added to the error rebuilt from a failing record, after the record's own lines.
    std::vector<std::string> recordMessages;
    std::string recordDebug;
};

// A failure of one call, or none.
using KraCallFailure = std::optional<CConsolidatedError>;

// Releases a record's texts however the code that reads them ends.
class KraErrorTexts {
public:
    explicit KraErrorTexts(_KRA_Error& record) : record(record) {}
    KraErrorTexts(const KraErrorTexts&) = delete;
    KraErrorTexts& operator=(const KraErrorTexts&) = delete;
    ~KraErrorTexts() { CleanupKraError(&record); }

private:
    _KRA_Error& record;
};

// The caught error object itself, with the facade's lines added.
CConsolidatedError CaughtErrorFailure(CConsolidatedError& caught, const KraCallTexts& texts);
// A new error of code 0xA001000F with the unknown-fault texts.
CConsolidatedError UnknownFaultFailure(const KraCallTexts& texts);
// The error of a record whose error type is not 0: rebuilt from its status, with
// its code string and its message as message lines and its debug text as a debug
// line, then the facade's lines.
CConsolidatedError RecordFailure(const _KRA_Error& record, const KraCallTexts& texts);

// Runs call (returning _KRA_Error) inside the handlers and keeps the record it
// returns. A thrown error object is caught by reference and gets the facade's
// lines; one thrown by pointer (a request's misused lock throws one) is caught
// too, copied and deleted; any other exception becomes an unknown fault. texts()
// is asked for the lines only when the call fails.
template <typename Call, typename Texts>
KraCallFailure CatchKraExceptions(Call&& call, _KRA_Error& record, Texts&& texts) {
    try {
        record = call();
        return std::nullopt;
    } catch (CConsolidatedError& caught) {
        return CaughtErrorFailure(caught, texts());
    } catch (CConsolidatedError* thrown) {
        std::unique_ptr<CConsolidatedError> owned(thrown);
        if (owned != nullptr) {
            return CaughtErrorFailure(*owned, texts());
        }
        return UnknownFaultFailure(texts());
    } catch (...) {
        return UnknownFaultFailure(texts());
    }
}

// The whole pattern: the handlers, then the record's error type. The record's
// texts are released in every outcome.
template <typename Call, typename Texts> KraCallFailure GuardedKraCall(Call&& call, Texts&& texts) {
    _KRA_Error record{};
    KraErrorTexts release(record);
    if (KraCallFailure failure = CatchKraExceptions(call, record, texts)) {
        return failure;
    }
    if (record.errorType == 0) {
        return std::nullopt;
    }
    return RecordFailure(record, texts());
}

// True when the call succeeded; otherwise appends an AxoError built from a copy
// of the failure.
bool Succeeded(const KraCallFailure& failure, ErrorList& errors);

// Runs a call whose outcome nobody reads: its texts are released and whatever
// it throws is swallowed (an error object thrown by pointer is deleted).
template <typename Call> void DiscardKraCall(Call&& call) {
    try {
        _KRA_Error record = call();
        CleanupKraError(&record);
    } catch (CConsolidatedError* thrown) {
        delete thrown;
    } catch (...) {
    }
}

} // namespace AxoData
