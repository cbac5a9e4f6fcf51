#include "CConsolidatedError.h"

#include "ErrorCodeTable.h"

#include "platform/Memory.h"
#include "platform/SystemMessages.h"
#include "platform/TextConversion.h"

#include <cstring>
#include <utility>

// The values are given in the class; these definitions provide the storage needed when a constant
// is bound to a reference or has its address taken.
const std::int32_t CConsolidatedError::MAX_ERROR_STRING_SIZE;
const std::int32_t CConsolidatedError::SMALL_STRING_SIZE;

namespace {

// The operating system's text of a Win32 error number; empty when it has none.
std::string systemMessageText(DWORD number) {
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast of a pointer to a pointer. IGNORE_INSERTS is needed because no
    // arguments are passed for placeholders such as %1.
    DWORD length = Platform::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                                FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                            nullptr, number, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (buffer != nullptr) {
        text.assign(buffer, length);
        Platform::SecureWipe(buffer, length);
        Platform::LocalFree(buffer);
    }
    return text;
}

// A UTF-16 text as a temporary narrow one; a null text stays null.
class NarrowCopy {
public:
    // Remembers null apart from empty, because appendText skips a null text but makes the target
    // present for an empty one.
    explicit NarrowCopy(const WCHAR* text) : present(text != nullptr) {
        if (present) {
            narrow = Platform::WideToNarrow(text);
        }
    }
    const char* get() const { return present ? narrow.c_str() : nullptr; }

private:
    bool present;
    std::string narrow;
};

} // namespace

CConsolidatedError::CConsolidatedError()
    : errorType(ERROR_TYPE_NONE), errorCode(ERROR_NO_ERROR), win32Error(0), driverError(0) {
    UpdateErrorCodeString();
}

// Unlike SetError, this does not turn ERROR_NO_ERROR into type 0: an object built from 0x20000000
// still counts as an error in IsError.
CConsolidatedError::CConsolidatedError(DWORD code)
    : errorType(ERROR_TYPE_CODE), errorCode(static_cast<ORFA2_ERRORS>(code)), win32Error(0), driverError(0) {
    UpdateErrorCodeString();
}

CConsolidatedError::CConsolidatedError(const CConsolidatedError& other)
    : errorType(other.errorType), errorCode(other.errorCode), win32Error(other.win32Error),
      driverError(other.driverError), debugInformation(other.debugInformation),
      errorMessage(other.errorMessage) {
    UpdateErrorCodeString();
}

CConsolidatedError::CConsolidatedError(CConsolidatedError&& other)
    : errorType(other.errorType), errorCode(other.errorCode), win32Error(other.win32Error),
      driverError(other.driverError), debugInformation(std::move(other.debugInformation)),
      errorMessage(std::move(other.errorMessage)) {
    UpdateErrorCodeString();
    // The source keeps its type and numbers, so it still answers IsError as before, but its three
    // texts are absent.
    other.ReleaseStrings();
}

CConsolidatedError& CConsolidatedError::operator=(const CConsolidatedError& other) {
    if (this == &other) {
        return *this;
    }
    errorType = other.errorType;
    errorCode = other.errorCode;
    win32Error = other.win32Error;
    driverError = other.driverError;
    // Lets a running error collect history: assigning a freshly constructed success sets type 0
    // and "No Error", while an earlier debug text stays because the source has none.
    auto takeIfPresent = [](Text& target, const Text& source) {
        if (source.has_value()) {
            target = source;
        }
    };
    takeIfPresent(debugInformation, other.debugInformation);
    takeIfPresent(errorMessage, other.errorMessage);
    takeIfPresent(errorCodeString, other.errorCodeString);
    return *this;
}

CConsolidatedError::~CConsolidatedError() {
    ReleaseStrings();
}

// Leaves the Win32 and driver numbers alone. Both fields must be set before the string is derived,
// since the derivation reads them.
void CConsolidatedError::setCode(ORFA2_ERROR_TYPE type, DWORD code) {
    errorType = type;
    errorCode = static_cast<ORFA2_ERRORS>(code);
    UpdateErrorCodeString();
}

void CConsolidatedError::SetErrorCode(DWORD code) {
    setCode(errorType, code);
}

void CConsolidatedError::ResetToSuccessKeepingTexts() {
    win32Error = 0;
    driverError = 0;
    setCode(ERROR_TYPE_NONE, ERROR_NO_ERROR);
}

void CConsolidatedError::SetError(DWORD code, const char* message) {
    SetError(code, message, nullptr);
}

void CConsolidatedError::SetError(DWORD code, const char* message, const char* debug) {
    // Only 0x20000000 means success here; a plain 0 differs from it and is stored as a type 4
    // error.
    setCode(code == ERROR_NO_ERROR ? ERROR_TYPE_NONE : ERROR_TYPE_CODE, code);
    AddErrorMessage(message);
    AddDebugInformation(debug);
}

void CConsolidatedError::SetError(_ZUL_Status status, const char* message, const char* debug) {
    // Success is decided on the raw status number, before it is mapped to an error code.
    setCode(static_cast<std::uint32_t>(status) == 0 ? ERROR_TYPE_NONE : ERROR_TYPE_CODE,
            ZulStatusToErrorCode(status));
    AddErrorMessage(message);
    AddDebugInformation(debug);
}

void CConsolidatedError::SetError(DWORD code, const WCHAR* message) {
    SetError(code, NarrowCopy(message).get(), static_cast<const char*>(nullptr));
}

void CConsolidatedError::SetError(DWORD code, const WCHAR* message, const WCHAR* debug) {
    // The temporary copies live until the end of the full expression, so their pointers stay valid
    // throughout the call, and appendText copies the characters.
    SetError(code, NarrowCopy(message).get(), NarrowCopy(debug).get());
}

void CConsolidatedError::SetError(_ZUL_Status status, const WCHAR* message, const WCHAR* debug) {
    SetError(status, NarrowCopy(message).get(), NarrowCopy(debug).get());
}

void CConsolidatedError::SetStatus(ORFA2_ERROR_TYPE type, DWORD value, const char* debug) {
    errorType = type;
    AddDebugInformation(debug);
    switch (type) {
    case ERROR_TYPE_NONE:
        errorCode = ERROR_NO_ERROR;
        win32Error = 0;
        driverError = 0;
        // Also drops the debug text added above, and leaves the code string absent, whereas
        // ResetToSuccessKeepingTexts sets it to "No Error".
        ReleaseStrings();
        break;
    case ERROR_TYPE_WIN32:
        errorCode = ERROR_WIN32_ERROR;
        // Must precede the update, which looks up the system message by this number.
        win32Error = value;
        UpdateErrorCodeString();
        break;
    case ERROR_TYPE_DRIVER:
        driverError = value;
        break;
    case ERROR_TYPE_CODE:
        errorCode = static_cast<ORFA2_ERRORS>(value);
        UpdateErrorCodeString();
        break;
    default:
        break;
    }
}

void CConsolidatedError::SetStatus(ORFA2_ERROR_TYPE type, DWORD value, const WCHAR* debug) {
    SetStatus(type, value, NarrowCopy(debug).get());
}

void CConsolidatedError::appendText(Text& target, const char* text) {
    if (text == nullptr) {
        return;
    }
    if (!target.has_value()) {
        target.emplace();
    }
    // The separator goes in only after existing text: "a" then "b" gives "a\nb", with no leading
    // line break.
    if (!target->empty()) {
        target->push_back('\n');
    }
    target->append(text);
}

void CConsolidatedError::appendFormatted(Text& target, const char* format, std::va_list arguments) {
    if (format == nullptr) {
        return;
    }
    char line[MAX_ERROR_STRING_SIZE + 1] = {};
    // A result longer than the buffer is not negative, so 1500 characters are cut to the first
    // 1024 and kept; only a formatting failure blanks the line.
    if (std::vsnprintf(line, sizeof line, format, arguments) < 0) {
        line[0] = '\0';
    }
    line[MAX_ERROR_STRING_SIZE] = '\0';
    appendText(target, line);
}

void CConsolidatedError::appendFormattedWide(Text& target, const WCHAR* format, ...) {
    if (format == nullptr) {
        return;
    }
    // Only the format is converted; the arguments are passed on unchanged and read by the narrow
    // vsnprintf. The string must outlive that call.
    const std::string narrow = Platform::WideToNarrow(format);
    std::va_list arguments;
    va_start(arguments, format);
    // The wide formats were checked against their arguments when they were compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    appendFormatted(target, narrow.c_str(), arguments);
#pragma GCC diagnostic pop
    va_end(arguments);
}

void CConsolidatedError::AddDebugInformation(const char* text) {
    appendText(debugInformation, text);
}

void CConsolidatedError::AddDebugInformation(const WCHAR* text) {
    appendText(debugInformation, NarrowCopy(text).get());
}

void CConsolidatedError::AddErrorMessage(const char* text) {
    appendText(errorMessage, text);
}

void CConsolidatedError::AddErrorMessage(const WCHAR* text) {
    appendText(errorMessage, NarrowCopy(text).get());
}

DWORD CConsolidatedError::readNarrow(const Text& text, char* buffer, DWORD size) {
    if (!text.has_value()) {
        return 0;
    }
    // Counts the terminator: "Driver Error" has 12 characters and needs 13 bytes, so a size of 12
    // returns 0 with the buffer untouched.
    auto needed = static_cast<DWORD>(text->size() + 1);
    if (buffer == nullptr) {
        return needed;
    }
    if (size < needed) {
        return 0;
    }
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text->c_str(), needed);
    return needed;
}

DWORD CConsolidatedError::readWide(const Text& text, WCHAR* buffer, DWORD size) {
    if (!text.has_value()) {
        return 0;
    }
    auto needed = static_cast<DWORD>(text->size() + 1);
    if (buffer == nullptr) {
        // This is a count of units, while size is in bytes, so a caller multiplies it by
        // sizeof(WCHAR) before allocating.
        return needed;
    }
    // Has to come before the next check, which writes a terminator into the buffer when the text
    // does not fit.
    if (size < sizeof(WCHAR)) {
        return 0;
    }
    // With two-byte units, "No Error" needs 9 units: 16 bytes hold 8 and yield an empty string, 18
    // bytes are enough.
    if (needed > size / sizeof(WCHAR)) {
        buffer[0] = 0;
        return 0;
    }
    // A narrow character never becomes more than one UTF-16 unit, so the text fits.
    Platform::WideString wide = Platform::NarrowToWide(*text);
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = 0;
    // May be lower than the count given for a null buffer, which is based on narrow bytes; a
    // multi-byte character can become a single unit.
    return static_cast<DWORD>(wide.size() + 1);
}

DWORD CConsolidatedError::GetErrorCodeString(char* buffer, DWORD size) const {
    return readNarrow(errorCodeString, buffer, size);
}

DWORD CConsolidatedError::GetErrorMessage(char* buffer, DWORD size) const {
    return readNarrow(errorMessage, buffer, size);
}

DWORD CConsolidatedError::GetDebugInformation(char* buffer, DWORD size) const {
    return readNarrow(debugInformation, buffer, size);
}

DWORD CConsolidatedError::GetErrorCodeString(WCHAR* buffer, DWORD size) const {
    return readWide(errorCodeString, buffer, size);
}

DWORD CConsolidatedError::GetErrorMessage(WCHAR* buffer, DWORD size) const {
    return readWide(errorMessage, buffer, size);
}

DWORD CConsolidatedError::GetDebugInformation(WCHAR* buffer, DWORD size) const {
    return readWide(debugInformation, buffer, size);
}

// The type selects the source of the text: the Win32 number for type 1, the code for type 4, fixed
// words otherwise. The result is always present afterwards, though it can be empty when the system
// has no message for the number.
void CConsolidatedError::UpdateErrorCodeString() {
    std::string text;
    switch (errorType) {
    case ERROR_TYPE_NONE:
        text = "No Error";
        break;
    case ERROR_TYPE_WIN32:
        text = systemMessageText(win32Error);
        break;
    case ERROR_TYPE_DRIVER:
        text = "Driver Error";
        break;
    case ERROR_TYPE_CODE: {
        const char* row = ErrorCodeTable::TextOf(errorCode);
        text = row != nullptr ? row : "Error Missing Error String";
        break;
    }
    default:
        text = "Unknown Error";
        break;
    }
    errorCodeString = std::move(text);
}

// Resetting differs from emptying: the getters then return 0, where an empty text would return 1
// for its terminator.
void CConsolidatedError::ReleaseStrings() {
    debugInformation.reset();
    errorMessage.reset();
    errorCodeString.reset();
}

// A pending or busy result is of type 4 and so counts as an error here; callers that treat those
// specially need IsPending or IsBusy as well.
bool CConsolidatedError::IsError(const CConsolidatedError& error) {
    return error.errorType != ERROR_TYPE_NONE;
}

bool CConsolidatedError::IsSuccessful(const CConsolidatedError& error) {
    return error.errorType == ERROR_TYPE_NONE;
}

bool CConsolidatedError::IsPending(const CConsolidatedError& error) {
    // The type is tested too, because the code alone does not tell which kind of error is held.
    return error.errorType == ERROR_TYPE_CODE && error.errorCode == IOCTL_ERROR_ASYNC_PENDING;
}

bool CConsolidatedError::IsBusy(const CConsolidatedError& error) {
    return error.errorType == ERROR_TYPE_CODE && error.errorCode == GENERAL_ERROR_DRIVER_BUSY;
}
