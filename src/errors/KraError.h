// The maps between the C API's status numbers, error codes, error objects and
// error records.
#pragma once

#include "CConsolidatedError.h"
#include "KraErrorRecord.h"

#include <cstddef>
#include <cstdint>

// The status number that stands for the error's code; codes without one of their
// own (the request framework's and the driver's among them) give ZUL_STATUS_INTERNAL_ERROR.
_ZUL_Status ErrorCodeToKraStatus(CConsolidatedError error);

// The short map of the volume create: statuses 1 to 22 and 25 give their family-0xA001
// code, every other number (0 included) gives ERROR_NO_ERROR.
CConsolidatedError::ORFA2_ERRORS KraStatusToErrorCode(_ZUL_Status status);

// The record of an error. A text that is absent, cannot be allocated or has 2,560
// characters or more arrives as a null pointer with size 0.
_KRA_Error ConvertToKraError(CConsolidatedError error);

// Clears and releases the record's texts and nulls their pointers; sizes stay. A null
// record does nothing.
void CleanupKraError(_KRA_Error* error);
