/*
 * Maps error codes to C API status numbers and back, and turns a CConsolidatedError into a
 * _KRA_Error record that carries its texts as separate UTF-16 heap buffers. ConvertToKraError
 * looks the status up in the two tables below, then has copyText make one buffer for each text and
 * record its size in bytes. The record owns those buffers until CleanupKraError wipes and frees
 * them. The wipe relies on the recorded sizes, so pointer and size fields must stay paired and
 * unchanged in between.
 */
#include "KraError.h"

#include "platform/Memory.h"
#include "platform/TextConversion.h"

#include <algorithm>

#include <cstdlib>
#include <span>

namespace {

using CE = CConsolidatedError;

// One row of either table. statusCodes is searched in both directions, reportedAs only from code
// to status, so a many-to-one row belongs in the second.
struct StatusCode {
    _ZUL_Status status;
    std::uint32_t code;
};

// Every status number with its error code. Read backwards it also gives the status
// of each of these codes.
constexpr StatusCode statusCodes[] = {
    {ZUL_STATUS_SUCCESS, CE::ERROR_NO_ERROR},
    {ZUL_STATUS_INSUFFICIENT_RESOURCES, CE::ZUL_ERROR_INSUFFICIENT_RESOURCES},
    {ZUL_STATUS_INVALID_PARAMETER, CE::ZUL_ERROR_INVALID_PARAMETER},
    {ZUL_STATUS_INVALID_HANDLE, CE::ZUL_ERROR_INVALID_HANDLE},
    {ZUL_STATUS_INVALID_STRIP_SIZE, CE::ZUL_ERROR_INVALID_STRIP_SIZE},
    {ZUL_STATUS_INVALID_STRING, CE::ZUL_ERROR_INVALID_STRING},
    {ZUL_STATUS_INVALID_SIZE, CE::ZUL_ERROR_INVALID_SIZE},
    {ZUL_STATUS_INVALID_RAID_LEVEL, CE::ZUL_ERROR_INVALID_RAID_LEVEL},
    {ZUL_STATUS_INVALID_SESSION, CE::ZUL_ERROR_INVALID_SESSION},
    {ZUL_STATUS_TIMEOUT, CE::ZUL_ERROR_TIMEOUT},
    {ZUL_STATUS_NOT_IMPLEMENTED, CE::ZUL_ERROR_NOT_IMPLEMENTED},
    {ZUL_STATUS_DUPLICATE, CE::ZUL_ERROR_DUPLICATE},
    {ZUL_STATUS_NOT_INITIALIZED, CE::ZUL_ERROR_NOT_INITIALIZED},
    {ZUL_STATUS_BUFFER_TOO_SMALL, CE::ZUL_ERROR_BUFFER_TOO_SMALL},
    {ZUL_STATUS_NOT_SUPPORTED, CE::ZUL_ERROR_NOT_SUPPORTED},
    {ZUL_STATUS_FAILED, CE::ZUL_ERROR_FAILED},
    {ZUL_STATUS_INTERNAL_ERROR, CE::ZUL_ERROR_INTERNAL_ERROR},
    {ZUL_STATUS_INVALID_SCOPE, CE::ZUL_ERROR_INVALID_SCOPE},
    {ZUL_STATUS_INVALID_STATE, CE::ZUL_ERROR_INVALID_STATE},
    {ZUL_STATUS_RETRIES_EXCEEDED, CE::ZUL_ERROR_RETRIES_EXCEEDED},
    {ZUL_STATUS_WRONG_PASSWORD, CE::ZUL_ERROR_WRONG_PASSWORD},
    {ZUL_STATUS_DATA_EXCEEDS_LIMITS, CE::ZUL_ERROR_DATA_EXCEEDS_LIMITS},
    {ZUL_STATUS_INSUFFICIENT_PRIVILEGES, CE::ZUL_ERROR_INSUFFICIENT_PRIVILEGES},
    {ZUL_STATUS_DRIVER_BUSY, CE::GENERAL_ERROR_DRIVER_BUSY},
    {ZUL_STATUS_DISABLE_CACHE_FAILED, CE::ZUL_ERROR_DISABLE_CACHE_FAILED},
    {ZUL_STATUS_UNSUPPORTED_RAID_LEVEL, CE::ZUL_ERROR_UNSUPPORTED_RAID_LEVEL},
    {ZUL_STATUS_INVALID_RWH_MODE, CE::ZUL_ERROR_INVALID_RWH_MODE},
    {ZUL_STATUS_UNSUPPORTED_DISK, CE::ZUL_ERROR_UNSUPPORTED_DISK},
    {ZUL_STATUS_MARK_AS_NORMAL_FAILED, CE::ZUL_ERROR_MARK_AS_NORMAL_FAILED},
    {ZUL_STATUS_INVALID_NUMBER_OF_DISKS, CE::ZUL_ERROR_INVALID_NUMBER_OF_DISKS},
    {ZUL_STATUS_INVALID_LOGICAL_SECTOR_SIZE, CE::ZUL_ERROR_INVALID_LOGICAL_SECTOR_SIZE},
    {ZUL_STATUS_UNCHECK_JOURNALING_DRIVE_FAILED, CE::ZUL_ERROR_UNCHECK_JOURNALING_DRIVE_FAILED},
    {ZUL_STATUS_DISK_TOO_SMALL, CE::ZUL_ERROR_DISK_TOO_SMALL},
    {ZUL_STATUS_VOLUME_OVER_2TB_NOT_ALLOWED, CE::ZUL_ERROR_VOLUME_OVER_2TB_NOT_ALLOWED},
    {ZUL_STATUS_DUPLICATED_VOLUME_NAME, CE::ZUL_ERROR_DUPLICATED_VOLUME_NAME},
    {ZUL_STATUS_INVALID_CACHE_MODE, CE::ZUL_ERROR_INVALID_CACHE_MODE},
    {ZUL_STATUS_INVALID_CONTROLLER_MODE, CE::ZUL_ERROR_INVALID_CONTROLLER_MODE},
    {ZUL_STATUS_INVALID_DISK, CE::ZUL_ERROR_INVALID_DISK},
    {ZUL_STATUS_INVALID_CACHE_POLICY, CE::ZUL_ERROR_INVALID_CACHE_POLICY},
    {ZUL_STATUS_RESERVED_45, CE::ZUL_ERROR_RESERVED_45},
    {ZUL_STATUS_RESTART_REQUIRED, CE::ZUL_ERROR_RESTART_REQUIRED},
    {ZUL_STATUS_RAID_LOZ_VALIDATION_FAILED, CE::DRIVER_ERROR_RAID_LOZ_VALIDATION},
};

// Codes that report as a status whose own code they are not.
constexpr StatusCode reportedAs[] = {
    {ZUL_STATUS_FAILED, CE::ZUL_ERROR_FAULT},
    {ZUL_STATUS_FAILED, CE::GENERAL_ERROR_FAULT},
    {ZUL_STATUS_FAILED, CE::GENERAL_ERROR_UNKNOWN},
    {ZUL_STATUS_FAILED, CE::GENERAL_ERROR_NO_MINIPORT},
    {ZUL_STATUS_INVALID_PARAMETER, CE::GENERAL_ERROR_INVALID_VALUE},
    {ZUL_STATUS_INVALID_PARAMETER, CE::GENERAL_ERROR_NULL_PARAMETER},
    {ZUL_STATUS_INVALID_STATE, CE::GENERAL_ERROR_INVALID_STATE},
    {ZUL_STATUS_BUFFER_TOO_SMALL, CE::GENERAL_ERROR_OUT_OF_MEMORY},
    {ZUL_STATUS_NOT_IMPLEMENTED, CE::GENERAL_ERROR_NOT_IMPLEMENTED},
};

// Scans both tables for the code; the first match wins. GENERAL_ERROR_NULL_PARAMETER (0xA0000006)
// has no row in statusCodes and is found in reportedAs as ZUL_STATUS_INVALID_PARAMETER.
_ZUL_Status statusOfCode(std::uint32_t code) {
    // Spans give the two arrays, which differ in length, one type to loop over.
    for (const auto& table :
         {std::span<const StatusCode>(statusCodes), std::span<const StatusCode>(reportedAs)}) {
        for (const StatusCode& row : table) {
            if (row.code == code) {
                return row.status;
            }
        }
    }
    // Codes without a row end here, for example the whole 0xA006 family; the caller then needs the
    // error code itself to tell them apart.
    return ZUL_STATUS_INTERNAL_ERROR;
}

using WideGetter = DWORD (CConsolidatedError::*)(WCHAR*, DWORD) const;
using WholeText = std::string (CConsolidatedError::*)() const;

// Room for 2,560 UTF-16 units.
constexpr DWORD textBufferSize = 5120;
// The getters take their size in bytes, while the cut below counts units; mixing the two would
// overrun the buffer.
constexpr std::size_t textBufferUnits = textBufferSize / sizeof(WCHAR);

// A heap copy of one of the error's texts, or null with size 0. A text too long
// for the buffer is cut to fit, so a long chain of lines is not lost whole.
WCHAR* copyText(const CConsolidatedError& error, WideGetter getter, WholeText whole, std::uint32_t& size) {
    // Set first, so that each null return leaves size 0.
    size = 0;
    void* buffer = std::malloc(textBufferSize);
    if (buffer == nullptr) {
        return nullptr;
    }
    auto* text = static_cast<WCHAR*>(buffer);
    DWORD units = (error.*getter)(text, textBufferSize);
    // The getter returns 0 both for an absent text and for one that does not fit. Asking again
    // with a null buffer separates them: an absent text gives 0 again, while one of 3,000 units
    // gives 3,001, which exceeds 2,560, and is cut to at most 2,559 units plus the terminator.
    if (units == 0 && (error.*getter)(nullptr, 0) > textBufferUnits) {
        Platform::WideString cut = Platform::WidePrefix((error.*whole)(), textBufferUnits - 1);
        std::copy(cut.begin(), cut.end(), text);
        text[cut.size()] = 0;
        units = static_cast<DWORD>(cut.size() + 1);
        Platform::SecureWipe(cut.data(), cut.size() * sizeof(WCHAR));
    }
    if (units == 0) {
        Platform::SecureWipe(buffer, textBufferSize);
        std::free(buffer);
        return nullptr;
    }
    // The count includes the terminator: "No Error" is 9 units, so 18 bytes are kept and the other
    // 5,102 cleared. It is at least one unit here, so realloc is never asked for 0 bytes.
    std::size_t bytes = units * sizeof(WCHAR);
    // Shrinking may move the text; clear the part that is given back.
    Platform::SecureWipe(static_cast<char*>(buffer) + bytes, textBufferSize - bytes);
    // If realloc fails, the old block stays valid and is returned at its full length; size still
    // counts only the text.
    if (void* shrunk = std::realloc(buffer, bytes)) {
        buffer = shrunk;
    }
    size = static_cast<std::uint32_t>(bytes);
    return static_cast<WCHAR*>(buffer);
}

// Takes the pointer by reference so the record's own field becomes null, which makes a second
// cleanup of the same record do nothing. The size is in bytes, as copyText reports it.
void releaseText(WCHAR*& text, std::uint32_t size) {
    if (text != nullptr) {
        Platform::SecureWipe(text, size);
        std::free(text);
        text = nullptr;
    }
}

} // namespace

// Kept beside the other status maps.
CConsolidatedError::ORFA2_ERRORS CConsolidatedError::ZulStatusToErrorCode(_ZUL_Status status) {
    // Only statusCodes is searched, which gives a status its own code. That code may lie outside
    // the 0xA001 family: ZUL_STATUS_DRIVER_BUSY gives 0xA00000AA.
    for (const StatusCode& row : statusCodes) {
        if (row.status == status) {
            return static_cast<ORFA2_ERRORS>(row.code);
        }
    }
    return GENERAL_ERROR_UNKNOWN;
}

// Only the code decides; the error's type and its Win32 and driver numbers play no part.
_ZUL_Status ErrorCodeToKraStatus(CConsolidatedError error) {
    return statusOfCode(error.GetErrorCode());
}

// Computes the code instead of looking it up: status 9, a timeout, ORed with 0xA0010000 gives
// ZUL_ERROR_TIMEOUT, 0xA0010009. This works only for statuses whose code is the family plus their
// own number.
CConsolidatedError::ORFA2_ERRORS KraStatusToErrorCode(_ZUL_Status status) {
    std::uint32_t number = status;
    if ((number >= ZUL_STATUS_INSUFFICIENT_RESOURCES && number <= ZUL_STATUS_INSUFFICIENT_PRIVILEGES) ||
        number == ZUL_STATUS_DISABLE_CACHE_FAILED) {
        return static_cast<CE::ORFA2_ERRORS>(CE::ZUL_ERROR_FAMILY | number);
    }
    return CE::ERROR_NO_ERROR;
}

_KRA_Error ConvertToKraError(CConsolidatedError error) {
    // Zeroing the record leaves null pointers and zero sizes, so CleanupKraError accepts it even
    // after the early return.
    _KRA_Error record{};
    record.status = statusOfCode(error.GetErrorCode());
    if (!CConsolidatedError::IsError(error)) {
        return record; // success: type and code 0, no texts
    }
    record.errorType = error.GetErrorType();
    record.errorCode = error.GetErrorCode();
    // Each text is copied independently: if one is absent or its allocation fails, its field is
    // null with size 0 and the rest of the record is still filled.
    record.errorCodeString = copyText(error, &CConsolidatedError::GetErrorCodeString,
                                      &CConsolidatedError::ErrorCodeStringText, record.errorCodeStringSize);
    record.errorMessage = copyText(error, &CConsolidatedError::GetErrorMessage,
                                   &CConsolidatedError::ErrorMessageText, record.errorMessageSize);
    record.debugInformation =
        copyText(error, &CConsolidatedError::GetDebugInformation, &CConsolidatedError::DebugInformationText,
                 record.debugInformationSize);
    return record;
}

// Accepts null. The buffers come from this module's malloc, so records should be released through
// this function and not with another runtime's free. Status, type, code and the size fields keep
// their values.
void CleanupKraError(_KRA_Error* error) {
    if (error == nullptr) {
        return;
    }
    releaseText(error->debugInformation, error->debugInformationSize);
    releaseText(error->errorMessage, error->errorMessageSize);
    releaseText(error->errorCodeString, error->errorCodeStringSize);
}
