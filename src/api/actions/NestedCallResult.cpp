#include "NestedCallResult.h"

namespace {

CConsolidatedError failureOf(const _KRA_Error& record, const WCHAR* message) {
    CConsolidatedError error;
    if (record.status == ZUL_STATUS_SUCCESS && record.errorType == 0) {
        return error;
    }
    DWORD code = record.status != ZUL_STATUS_SUCCESS ? CConsolidatedError::ZulStatusToErrorCode(record.status)
                                                     : record.errorCode;
    error.SetError(code, message);
    return error;
}

} // namespace

CConsolidatedError FailureOfNestedCall(const _KRA_Error& record) {
    return failureOf(record, nullptr);
}

CConsolidatedError FailureOfNestedCallWithMessage(const _KRA_Error& record) {
    return failureOf(record, record.errorMessage);
}
