// The error value of the library's native layers: an error type, a 32-bit error
// code, the Win32 and driver numbers behind it and three texts (debug information,
// a message for the user, and a code string derived from type and code). Functions
// return it by value and callers assign each step's result to a running error.
#pragma once

#include "PrintfFormat.h"

#include "platform/Export.h"
#include "platform/Win32Types.h"

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

// The C API's status numbers; the enumerators are in errors/KraError.h.
enum _ZUL_Status : std::uint32_t;

class CConsolidatedError {
public:
    template <typename... Arguments> using WideFormat = PrintfFormat::Checked<WCHAR, Arguments...>;

    enum ORFA2_ERROR_TYPE : std::uint32_t {
        ERROR_TYPE_NONE = 0,   // success
        ERROR_TYPE_WIN32 = 1,  // win32Error holds the number
        ERROR_TYPE_DRIVER = 2, // driverError holds the value
        ERROR_TYPE_CODE = 4,   // errorCode says what failed
    };

    // Error codes. Apart from the two success values every code belongs to a family
    // named by its high 16 bits; the low 16 bits number the code in the family.
    enum ORFA2_ERRORS : std::uint32_t {
        ERROR_NO_ERROR = 0x20000000,
        ERROR_WIN32_ERROR = 0x20000001,

        // 0xA000: general
        GENERAL_ERROR_FAULT = 0xA0000002,
        GENERAL_ERROR_UNKNOWN = 0xA0000003,
        GENERAL_ERROR_INVALID_VALUE = 0xA0000004,
        GENERAL_ERROR_NULL_PARAMETER = 0xA0000006,
        GENERAL_ERROR_INVALID_STATE = 0xA0000008,
        GENERAL_ERROR_NO_MINIPORT = 0xA0000009,
        GENERAL_ERROR_OUT_OF_MEMORY = 0xA000000E,
        GENERAL_ERROR_NOT_IMPLEMENTED = 0xA0000032,
        GENERAL_ERROR_DRIVER_BUSY = 0xA00000AA, // the driver is enumerating hardware; retry

        // 0xA001: C API status; the low 16 bits are a _ZUL_Status number
        ZUL_ERROR_FAMILY = 0xA0010000,
        ZUL_ERROR_INSUFFICIENT_RESOURCES = 0xA0010001,
        ZUL_ERROR_INVALID_PARAMETER = 0xA0010002,
        ZUL_ERROR_INVALID_HANDLE = 0xA0010003,
        ZUL_ERROR_INVALID_STRIP_SIZE = 0xA0010004,
        ZUL_ERROR_INVALID_STRING = 0xA0010005,
        ZUL_ERROR_INVALID_SIZE = 0xA0010006,
        ZUL_ERROR_INVALID_RAID_LEVEL = 0xA0010007,
        ZUL_ERROR_INVALID_SESSION = 0xA0010008,
        ZUL_ERROR_TIMEOUT = 0xA0010009,
        ZUL_ERROR_NOT_IMPLEMENTED = 0xA001000A,
        ZUL_ERROR_DUPLICATE = 0xA001000B,
        ZUL_ERROR_NOT_INITIALIZED = 0xA001000C,
        ZUL_ERROR_BUFFER_TOO_SMALL = 0xA001000D,
        ZUL_ERROR_NOT_SUPPORTED = 0xA001000E,
        ZUL_ERROR_FAILED = 0xA001000F,
        ZUL_ERROR_INTERNAL_ERROR = 0xA0010010,
        ZUL_ERROR_INVALID_SCOPE = 0xA0010011,
        ZUL_ERROR_INVALID_STATE = 0xA0010012,
        ZUL_ERROR_RETRIES_EXCEEDED = 0xA0010013,
        ZUL_ERROR_WRONG_PASSWORD = 0xA0010014,
        ZUL_ERROR_DATA_EXCEEDS_LIMITS = 0xA0010015,
        ZUL_ERROR_INSUFFICIENT_PRIVILEGES = 0xA0010016,
        ZUL_ERROR_DISABLE_CACHE_FAILED = 0xA0010019,
        ZUL_ERROR_UNSUPPORTED_RAID_LEVEL = 0xA001001B,
        ZUL_ERROR_INVALID_RWH_MODE = 0xA001001C,
        ZUL_ERROR_UNSUPPORTED_DISK = 0xA001001D,
        ZUL_ERROR_MARK_AS_NORMAL_FAILED = 0xA001001E,
        ZUL_ERROR_INVALID_NUMBER_OF_DISKS = 0xA001001F,
        ZUL_ERROR_INVALID_LOGICAL_SECTOR_SIZE = 0xA0010022,
        ZUL_ERROR_UNCHECK_JOURNALING_DRIVE_FAILED = 0xA0010024,
        ZUL_ERROR_DISK_TOO_SMALL = 0xA0010025,
        ZUL_ERROR_VOLUME_OVER_2TB_NOT_ALLOWED = 0xA0010027,
        ZUL_ERROR_DUPLICATED_VOLUME_NAME = 0xA0010028,
        ZUL_ERROR_INVALID_CACHE_MODE = 0xA0010029,
        ZUL_ERROR_INVALID_CONTROLLER_MODE = 0xA001002A,
        ZUL_ERROR_INVALID_DISK = 0xA001002B,
        ZUL_ERROR_INVALID_CACHE_POLICY = 0xA001002C,
        ZUL_ERROR_RESERVED_45 = 0xA001002D, // has no text
        ZUL_ERROR_RESTART_REQUIRED = 0xA001002E,
        ZUL_ERROR_FAULT = 0xA00100C9,

        // 0xA002: facade
        AXO_ERROR_FAULT = 0xA0020065,
        AXO_ERROR_ERROR = 0xA0020066,
        AXO_ERROR_DATA_MODEL = 0xA0020067,
        AXO_ERROR_TABLE_MISSING = 0xA0020068,
        AXO_ERROR_FIELD_MISSING = 0xA0020069,
        AXO_ERROR_DISK_PARAMETER_MISSING = 0xA002006A,
        AXO_ERROR_ARRAY_PARAMETER_MISSING = 0xA002006B,
        AXO_ERROR_VOLUME_PARAMETER_MISSING = 0xA002006C,
        AXO_ERROR_DEVICE_PARAMETER_MISSING = 0xA002006D,
        AXO_ERROR_REQUIRED_PARAMETER_MISSING = 0xA002006E,

        // 0xA003: request framework
        IOCTL_ERROR_FAULT = 0xA003012D,
        IOCTL_ERROR_NOT_INVOKED = 0xA003012E,
        IOCTL_ERROR_ALREADY_PERFORMED = 0xA003012F,
        IOCTL_ERROR_ASYNC_NOT_PERMITTED = 0xA0030130,
        IOCTL_ERROR_ASYNC_PENDING = 0xA0030131,
        IOCTL_ERROR_CALL_FAILED = 0xA0030132,
        IOCTL_ERROR_VERIFICATION_FAILED = 0xA0030133,
        IOCTL_ERROR_LOCK_TIMEOUT = 0xA0030134,
        IOCTL_ERROR_INVALID_UNLOCK = 0xA0030135,
        IOCTL_ERROR_OWNER_RELOCK = 0xA0030136,
        IOCTL_ERROR_INPUT_BUFFER_SIZE = 0xA0030137,
        IOCTL_ERROR_OUTPUT_BUFFER_SIZE = 0xA0030138,
        IOCTL_ERROR_RAID_BUFFER_TOO_SMALL = 0xA0030139,
        IOCTL_ERROR_RAID_GROUP_NOT_SET = 0xA003013A,
        IOCTL_ERROR_RAID_DIRECTION_NOT_SET = 0xA003013B,
        IOCTL_ERROR_RAID_VALUE_NOT_SET = 0xA003013C,
        IOCTL_ERROR_VOLUME_NAME_EMPTY = 0xA003013D,
        IOCTL_ERROR_VOLUME_NAME_TOO_LONG = 0xA003013E,
        IOCTL_ERROR_VOLUME_NAME_LEADING_WHITESPACE = 0xA003013F,
        IOCTL_ERROR_VOLUME_NAME_INVALID_CHARACTERS = 0xA0030140,
        IOCTL_ERROR_SIMULATOR_NOT_FOUND = 0xA0030141,

        // 0xA004: driver replies
        DRIVER_ERROR_FAULT = 0xA0040400,
        DRIVER_ERROR_UNEXPECTED_RESPONSE = 0xA0040401,
        DRIVER_ERROR_RESPONSE_OVERRUN = 0xA0040402,
        DRIVER_ERROR_RESPONSE_TOO_SHORT = 0xA0040403,
        DRIVER_ERROR_SRB_RETURN_CODE = 0xA0040404,
        DRIVER_ERROR_RAID_LOZ_VALIDATION = 0xA0040405,
        DRIVER_ERROR_CSMI_SSP_STATUS = 0xA0040406,
        DRIVER_ERROR_CSMI_SSP_MANDATORY = 0xA0040407,

        // 0xA005: the family ORed with the status word of a RAID configuration reply
        RAID_LOZ_STATUS_FAMILY = 0xA0050000,
        RAID_LOZ_STATUS_NO_ERROR = 0xA0050000,
        RAID_LOZ_STATUS_STS_ERROR = 0xA0050001,
        RAID_LOZ_STATUS_BAD_KEY_CONTINUE = 0xA0050002,
        RAID_LOZ_STATUS_BAD_KEY_ABORT = 0xA0050003,
        RAID_LOZ_STATUS_SCALAR_ERROR = 0xA0050004,
        RAID_LOZ_STATUS_INVALID_GROUP_ID = 0xA0050005,
        RAID_LOZ_STATUS_NO_SUCH_FIELD = 0xA0050006,
        RAID_LOZ_STATUS_TABLE_ERROR = 0xA0050007,
        RAID_LOZ_STATUS_DISK_TABLE_FULL = 0xA0050008,
        RAID_LOZ_STATUS_PENDING = 0xA0050009,
        RAID_LOZ_STATUS_INVALID_REQUEST = 0xA005000A,
        RAID_LOZ_STATUS_INVALID_PARAMETER = 0xA005000B,

        // 0xA006: RAID configuration status of a triggered transaction
        RAID_CONFIG_STATUS_FAMILY = 0xA0060000,
        RAID_CONFIG_STATUS_OK = 0xA0060000,
        RAID_CONFIG_STATUS_HELP = 0xA0060001,
        RAID_CONFIG_STATUS_VOLUME_TABLE_FULL = 0xA0060002,
        RAID_CONFIG_STATUS_VOLUME_NAME_EMBEDDED_SPACES = 0xA0060003,
        RAID_CONFIG_STATUS_DISK_TABLE_FULL = 0xA0060004,
        RAID_CONFIG_STATUS_VOLUME_NAME_TOO_SHORT = 0xA0060005,
        RAID_CONFIG_STATUS_VOLUME_NAME_TOO_LONG = 0xA0060006,
        RAID_CONFIG_STATUS_VOLUME_NAME_NOT_UNIQUE = 0xA0060007,
        RAID_CONFIG_STATUS_NO_MEMBERS_SELECTED = 0xA0060008,
        RAID_CONFIG_STATUS_TOO_FEW_MEMBERS = 0xA0060009,
        RAID_CONFIG_STATUS_TOO_MANY_MEMBERS = 0xA006000A,
        RAID_CONFIG_STATUS_NEEDS_THREE_MEMBERS = 0xA006000B,
        RAID_CONFIG_STATUS_TOO_MANY_DISKS_ONLINE = 0xA006000C,
        RAID_CONFIG_STATUS_ARRAY_NOT_STABLE = 0xA006000D,
        RAID_CONFIG_STATUS_NOT_ENOUGH_DISK_SPACE = 0xA006000E,
        RAID_CONFIG_STATUS_RAID3_STRIPE_TOO_BIG = 0xA006000F,
        RAID_CONFIG_STATUS_VOLUME_NAME_ALL_NUMERIC = 0xA0060010,
        RAID_CONFIG_STATUS_DISK_TOO_SMALL_FOR_ARRAY = 0xA0060011,
        RAID_CONFIG_STATUS_VOLUME_NOT_FOUND = 0xA0060012,
        RAID_CONFIG_STATUS_OPERATION_NOT_IMPLEMENTED = 0xA0060013,
        RAID_CONFIG_STATUS_VOLUME_NAME_ILLEGAL_CHARACTERS = 0xA0060014,
        RAID_CONFIG_STATUS_VOLUME_NAME_MUST_START_ALPHA = 0xA0060015,
        RAID_CONFIG_STATUS_VOLUME_ACTIONS_IN_PROGRESS = 0xA0060016,
        RAID_CONFIG_STATUS_NOT_ENOUGH_RESOURCES = 0xA0060017,
        RAID_CONFIG_STATUS_ABORT_MIGRATION_FAILED = 0xA0060018,
        RAID_CONFIG_STATUS_INITIALIZE_PARITY_FAILED = 0xA0060019,
        RAID_CONFIG_STATUS_VERIFY_PARITY_FAILED = 0xA006001A,
        RAID_CONFIG_STATUS_CONFIG_CHANGED = 0xA006001B,
        RAID_CONFIG_STATUS_REQUEST_OVERLAP = 0xA006001C,
        RAID_CONFIG_STATUS_UNSPECIFIED_ERROR = 0xA006001D,
        RAID_CONFIG_STATUS_VOLUME_ALREADY_MIGRATING = 0xA006001E,
        RAID_CONFIG_STATUS_VOLUME_RSV_REL_RESET_ERROR = 0xA006001F,
        RAID_CONFIG_STATUS_VOLUME_DELETED_ACTION_NOT_DONE = 0xA0060020,
        RAID_CONFIG_STATUS_DISK_DELETED_ACTION_NOT_DONE = 0xA0060021,
        RAID_CONFIG_STATUS_DISK_NOT_FOUND = 0xA0060022,
        RAID_CONFIG_STATUS_DISK_ACTIONS_IN_PROGRESS = 0xA0060023,
        RAID_CONFIG_STATUS_ILLEGAL_DISK_ACTION = 0xA0060024,
        RAID_CONFIG_STATUS_STRIP_SIZE_INVALID = 0xA0060025,
        RAID_CONFIG_STATUS_ACTION_IGNORED_DISK_FAILURE = 0xA0060026,
        RAID_CONFIG_STATUS_ACTION_IGNORED_ARRAY_REBUILDING = 0xA0060027,
        RAID_CONFIG_STATUS_ARRAY_NOT_NORMAL = 0xA0060028,
        RAID_CONFIG_STATUS_RAID_LEVEL_INVALID = 0xA0060029,
        RAID_CONFIG_STATUS_ARRAY_MULTIPLE_VOLUMES = 0xA006002A,
        RAID_CONFIG_STATUS_INVALID_PARAMETER = 0xA006002B,
        RAID_CONFIG_STATUS_INVALID_ERROR_CODE = 0xA006003D,
    };

    AXO_EXPORT static const std::int32_t MAX_ERROR_STRING_SIZE = 1024;
    AXO_EXPORT static const std::int32_t SMALL_STRING_SIZE = 128;

    // Success, with the code string "No Error".
    CConsolidatedError();
    // A type-4 error of the code, whatever the code.
    explicit CConsolidatedError(DWORD code);
    // Copies the values, the debug information and the message; derives the code string anew.
    CConsolidatedError(const CConsolidatedError& other);
    // Builds as the copy does, then releases the source's texts.
    CConsolidatedError(CConsolidatedError&& other);
    // Copies the values; each text the source holds replaces the target's, a text it
    // lacks leaves the target's as it was. Also serves assignment from temporaries.
    CConsolidatedError& operator=(const CConsolidatedError& other);
    ~CConsolidatedError();

    // Type 0 for ERROR_NO_ERROR, else 4; then adds the message and the debug text
    // that are given. UTF-16 texts are converted to narrow text first.
    void SetError(DWORD code, const char* message = nullptr);
    void SetError(DWORD code, const char* message, const char* debug);
    void SetError(_ZUL_Status status, const char* message, const char* debug);
    void SetError(DWORD code, const WCHAR* message);
    void SetError(DWORD code, const WCHAR* message, const WCHAR* debug);
    void SetError(_ZUL_Status status, const WCHAR* message, const WCHAR* debug);
    // A status is no error code: without a debug text it would be taken for one.
    void SetError(_ZUL_Status status, const char* message = nullptr) = delete;
    void SetError(_ZUL_Status status, const WCHAR* message) = delete;

    // Stores the type and adds the debug text; then type 0 resets to success and
    // releases every text, type 1 takes value as the Win32 error, type 2 as the
    // driver error, type 4 as the code.
    void SetStatus(ORFA2_ERROR_TYPE type, DWORD value, const char* debug = nullptr);
    void SetStatus(ORFA2_ERROR_TYPE type, DWORD value, const WCHAR* debug);

    // Replaces the code and keeps the type and the texts.
    void SetErrorCode(DWORD code);
    // Success again (type 0, ERROR_NO_ERROR, no Win32 or driver number), the
    // texts kept: a failure that is tolerated still tells what happened.
    void ResetToSuccessKeepingTexts();

    // Appends a line; a null text changes nothing. A plain text is never read as a format.
    void AddDebugInformation(const char* text);
    void AddDebugInformation(const WCHAR* text);
    void AddErrorMessage(const char* text);
    void AddErrorMessage(const WCHAR* text);

    // printf-style forms, chosen when arguments follow the format (they are templates
    // so that a text alone picks the plain adder); the printed line is cut at
    // MAX_ERROR_STRING_SIZE characters. The compiler checks every format against its
    // arguments, the UTF-16 ones through PrintfFormat::Checked, which also takes only
    // a constant. DWORD is unsigned long on Windows and unsigned int elsewhere: cast
    // it to the type the format names.
    template <typename = void> AXO_PRINTF_FORMAT(2, 3) void AddDebugInformation(const char* format, ...) {
        std::va_list arguments;
        va_start(arguments, format);
        appendFormatted(debugInformation, format, arguments);
        va_end(arguments);
    }
    template <typename = void> AXO_PRINTF_FORMAT(2, 3) void AddErrorMessage(const char* format, ...) {
        std::va_list arguments;
        va_start(arguments, format);
        appendFormatted(errorMessage, format, arguments);
        va_end(arguments);
    }
    template <typename... Arguments>
    void AddDebugInformation(WideFormat<std::type_identity_t<Arguments>...> format, Arguments... arguments) {
        appendFormattedWide(debugInformation, format.Text(), arguments...);
    }
    template <typename... Arguments>
    void AddErrorMessage(WideFormat<std::type_identity_t<Arguments>...> format, Arguments... arguments) {
        appendFormattedWide(errorMessage, format.Text(), arguments...);
    }

    // Narrow getters (size in bytes): 0 for an absent text or a buffer smaller than
    // length + 1; a null buffer asks for length + 1; otherwise the buffer is cleared
    // over size bytes, the text copied and length + 1 returned.
    DWORD GetErrorCodeString(char* buffer, DWORD size) const;
    DWORD GetErrorMessage(char* buffer, DWORD size) const;
    DWORD GetDebugInformation(char* buffer, DWORD size) const;
    // UTF-16 getters (size in bytes): 0 for an absent text; a null buffer asks for
    // length + 1; a buffer without room for length + 1 units gets an empty string and
    // 0 (one smaller than a terminator is left alone); otherwise the converted text
    // and the count of UTF-16 units written, terminator included.
    DWORD GetErrorCodeString(WCHAR* buffer, DWORD size) const;
    DWORD GetErrorMessage(WCHAR* buffer, DWORD size) const;
    DWORD GetDebugInformation(WCHAR* buffer, DWORD size) const;

    ORFA2_ERROR_TYPE GetErrorType() const { return errorType; }
    ORFA2_ERRORS GetErrorCode() const { return errorCode; }
    DWORD GetWin32Error() const { return win32Error; }
    DWORD GetDriverError() const { return driverError; }

    bool HasErrorCodeString() const { return errorCodeString.has_value(); }
    bool HasErrorMessage() const { return errorMessage.has_value(); }
    bool HasDebugInformation() const { return debugInformation.has_value(); }
    // The texts as strings; an absent text reads as empty.
    std::string ErrorCodeStringText() const { return errorCodeString.value_or(std::string()); }
    std::string ErrorMessageText() const { return errorMessage.value_or(std::string()); }
    std::string DebugInformationText() const { return debugInformation.value_or(std::string()); }

    // Derives the code string from type and code.
    void UpdateErrorCodeString();
    // Releases the three texts; each is absent afterwards.
    void ReleaseStrings();

    // The error code of a C API status number; a number without one gives GENERAL_ERROR_UNKNOWN.
    static ORFA2_ERRORS ZulStatusToErrorCode(_ZUL_Status status);

    AXO_EXPORT static bool IsError(const CConsolidatedError& error);
    AXO_EXPORT static bool IsSuccessful(const CConsolidatedError& error);
    // An asynchronous request is pending.
    AXO_EXPORT static bool IsPending(const CConsolidatedError& error);
    // The driver is busy enumerating hardware.
    AXO_EXPORT static bool IsBusy(const CConsolidatedError& error);

private:
    using Text = std::optional<std::string>;

    void setCode(ORFA2_ERROR_TYPE type, DWORD code);
    static void appendText(Text& target, const char* text);
    AXO_PRINTF_FORMAT(2, 0)
    static void appendFormatted(Text& target, const char* format, std::va_list arguments);
    // Converts the format to narrow text and prints it as appendFormatted does.
    static void appendFormattedWide(Text& target, const WCHAR* format, ...);
    static DWORD readNarrow(const Text& text, char* buffer, DWORD size);
    static DWORD readWide(const Text& text, WCHAR* buffer, DWORD size);

    ORFA2_ERROR_TYPE errorType;
    ORFA2_ERRORS errorCode;
    DWORD win32Error;
    DWORD driverError;
    Text debugInformation;
    Text errorMessage;
    Text errorCodeString;
};
