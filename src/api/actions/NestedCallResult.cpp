#include "NestedCallResult.h"

CConsolidatedError FailureOfNestedCall(const _KRA_Error& record, bool withTexts) {
    CConsolidatedError error;
    if (record.status == ZUL_STATUS_SUCCESS && record.errorType == 0) {
        return error;
    }
    DWORD code = record.status != ZUL_STATUS_SUCCESS ? CConsolidatedError::ZulStatusToErrorCode(record.status)
                                                     : record.errorCode;
    if (withTexts) {
        error.SetError(code, record.errorMessage, record.debugInformation);
    } else {
        error.SetError(code);
    }
    return error;
}
