// The result of a C API call that an action makes itself (marking the
// journaling drive, reading the source disk's record). Any status but 0 is a
// failure, and it keeps the full code of its status: the short map of the
// C API would turn statuses such as 23 (driver busy) or any from 26 on into
// success. The nested call's debug lines stay with its record.
#pragma once

#include "errors/KraError.h"

// Success for a record of status 0 and type 0; otherwise type 4 with the
// status's code (the record's code for a status of 0 with a type) and no text.
CConsolidatedError FailureOfNestedCall(const _KRA_Error& record);

// As FailureOfNestedCall, with the record's message as the error message.
CConsolidatedError FailureOfNestedCallWithMessage(const _KRA_Error& record);
