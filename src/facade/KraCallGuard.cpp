/*
 * Builds the error object for each way a guarded call can fail and turns it into an AxoError in
 * the caller's list. The facade's lines are added after those the error already has, so the
 * original cause stays first.
 */
#include "KraCallGuard.h"

namespace AxoData {
namespace {

const char* lineOrNull(const std::string& line) {
    // The pointer refers into the given string, so it must be used while that string lives.
    return line.empty() ? nullptr : line.c_str();
}

void addMessages(CConsolidatedError& error, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        error.AddErrorMessage(lineOrNull(line));
    }
}

} // namespace

CConsolidatedError CaughtErrorFailure(CConsolidatedError& caught, const KraCallTexts& texts) {
    addMessages(caught, texts.caughtMessages);
    caught.AddDebugInformation(lineOrNull(texts.caughtDebug));
    // Returned by value, because the caught object ends with its handler.
    return caught;
}

CConsolidatedError UnknownFaultFailure(const KraCallTexts& texts) {
    CConsolidatedError error;
    error.SetError(CConsolidatedError::ZUL_ERROR_FAILED, lineOrNull(texts.unknownFault));
    addMessages(error, texts.unknownMessages);
    return error;
}

CConsolidatedError RecordFailure(const _KRA_Error& record, const KraCallTexts& texts) {
    CConsolidatedError error;
    // Reads the record's texts, so it must run before they are released; GuardedKraCall releases
    // them only after this function has returned.
    error.SetError(record.status, record.errorCodeString, record.debugInformation);
    error.AddErrorMessage(record.errorMessage);
    addMessages(error, texts.recordMessages);
    error.AddDebugInformation(lineOrNull(texts.recordDebug));
    return error;
}

bool Succeeded(const KraCallFailure& failure, ErrorList& errors) {
    if (!failure.has_value()) {
        return true;
    }
    errors.push_back(std::make_shared<AxoError>(CConsolidatedError(*failure)));
    return false;
}

} // namespace AxoData
