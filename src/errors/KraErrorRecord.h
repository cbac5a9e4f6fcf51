// The C API's status numbers and the record every C API function returns, which
// the data source's constructor throws. Nothing else is needed to read them.
#pragma once

#include "platform/WideChar.h"

#include <cstddef>
#include <cstdint>

// Status numbers of the C API. Each means what the text of its error code says
// (CConsolidatedError::ZulStatusToErrorCode).
enum _ZUL_Status : std::uint32_t {
    ZUL_STATUS_SUCCESS = 0,
    ZUL_STATUS_INSUFFICIENT_RESOURCES = 1,
    ZUL_STATUS_INVALID_PARAMETER = 2,
    ZUL_STATUS_INVALID_HANDLE = 3,
    ZUL_STATUS_INVALID_STRIP_SIZE = 4,
    ZUL_STATUS_INVALID_STRING = 5,
    ZUL_STATUS_INVALID_SIZE = 6,
    ZUL_STATUS_INVALID_RAID_LEVEL = 7,
    ZUL_STATUS_INVALID_SESSION = 8,
    ZUL_STATUS_TIMEOUT = 9,
    ZUL_STATUS_NOT_IMPLEMENTED = 10,
    ZUL_STATUS_DUPLICATE = 11,
    ZUL_STATUS_NOT_INITIALIZED = 12,
    ZUL_STATUS_BUFFER_TOO_SMALL = 13,
    ZUL_STATUS_NOT_SUPPORTED = 14,
    ZUL_STATUS_FAILED = 15,
    ZUL_STATUS_INTERNAL_ERROR = 16,
    ZUL_STATUS_INVALID_SCOPE = 17,
    ZUL_STATUS_INVALID_STATE = 18,
    ZUL_STATUS_RETRIES_EXCEEDED = 19,
    ZUL_STATUS_WRONG_PASSWORD = 20,
    ZUL_STATUS_DATA_EXCEEDS_LIMITS = 21,
    ZUL_STATUS_INSUFFICIENT_PRIVILEGES = 22,
    ZUL_STATUS_DRIVER_BUSY = 23,
    ZUL_STATUS_DISABLE_CACHE_FAILED = 25,
    ZUL_STATUS_UNSUPPORTED_RAID_LEVEL = 27,
    ZUL_STATUS_INVALID_RWH_MODE = 28,
    ZUL_STATUS_UNSUPPORTED_DISK = 29,
    ZUL_STATUS_MARK_AS_NORMAL_FAILED = 30,
    ZUL_STATUS_INVALID_NUMBER_OF_DISKS = 31,
    ZUL_STATUS_INVALID_LOGICAL_SECTOR_SIZE = 34,
    ZUL_STATUS_UNCHECK_JOURNALING_DRIVE_FAILED = 36,
    ZUL_STATUS_DISK_TOO_SMALL = 37,
    ZUL_STATUS_VOLUME_OVER_2TB_NOT_ALLOWED = 39,
    ZUL_STATUS_DUPLICATED_VOLUME_NAME = 40,
    ZUL_STATUS_INVALID_CACHE_MODE = 41,
    ZUL_STATUS_INVALID_CONTROLLER_MODE = 42,
    ZUL_STATUS_INVALID_DISK = 43,
    ZUL_STATUS_INVALID_CACHE_POLICY = 44,
    ZUL_STATUS_RESERVED_45 = 45,      // its code has no text
    ZUL_STATUS_RESTART_REQUIRED = 46, // cannot find the correct handle
    ZUL_STATUS_RAID_LOZ_VALIDATION_FAILED = 47,
};

// The record every C API function returns. On success only zeros; otherwise the
// status, the error's type and code and its three texts as UTF-16 copies (sizes
// in bytes, terminator included), which the library releases with
// CleanupKraError once it has read them.
//
// An application meets the record only as what AxoDataSource's constructor
// throws: there status, errorType and errorCode tell the failure, and the texts
// are already released. Their three pointers are null (the sizes still hold the
// sizes the texts had); there is nothing to read and nothing to free.
struct _KRA_Error {
    _ZUL_Status status;
    std::uint32_t errorType;
    std::uint32_t errorCode;
    std::uint32_t reserved;
    WCHAR* errorCodeString;
    std::uint32_t errorCodeStringSize;
    WCHAR* errorMessage;
    std::uint32_t errorMessageSize;
    WCHAR* debugInformation;
    std::uint32_t debugInformationSize;
};

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(_KRA_Error) == 64);
static_assert(offsetof(_KRA_Error, status) == 0);
static_assert(offsetof(_KRA_Error, errorType) == 4);
static_assert(offsetof(_KRA_Error, errorCode) == 8);
static_assert(offsetof(_KRA_Error, reserved) == 12);
static_assert(offsetof(_KRA_Error, errorCodeString) == 16);
static_assert(offsetof(_KRA_Error, errorCodeStringSize) == 24);
static_assert(offsetof(_KRA_Error, errorMessage) == 32);
static_assert(offsetof(_KRA_Error, errorMessageSize) == 40);
static_assert(offsetof(_KRA_Error, debugInformation) == 48);
static_assert(offsetof(_KRA_Error, debugInformationSize) == 56);
#endif
