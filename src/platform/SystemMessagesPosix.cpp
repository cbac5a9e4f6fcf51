// Texts of the Win32 errors the library can meet, as the system words them.
#include "SystemMessages.h"

#include "ThreadState.h"

#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

// One table row; text points to a string literal, so nobody frees it.
struct SystemMessage {
    DWORD number;
    const char* text;
};

// Each text ends in "\r\n", which counts towards the length FormatMessageA returns. Numbers must
// stay unique, since the search stops at the first match.
constexpr SystemMessage systemMessages[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {14, "Not enough memory resources are available to complete this operation.\r\n"},
    {21, "The device is not ready.\r\n"},
    {23, "Data error (cyclic redundancy check).\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {50, "The request is not supported.\r\n"},
    {55, "The specified network resource or device is no longer available.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {161, "The specified path is invalid.\r\n"},
    {170, "The requested resource is in use.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {234, "More data is available.\r\n"},
    {259, "No more data is available.\r\n"},
    {288, "Attempt to release mutex not owned by caller.\r\n"},
    {298, "Too many posts were made to a semaphore.\r\n"},
    {997, "Overlapped I/O operation is in progress.\r\n"},
    {998, "Invalid access to memory location.\r\n"},
    {1117, "The request could not be performed because of an I/O device error.\r\n"},
    {1167, "The device is not connected.\r\n"},
    {1168, "Element not found.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
};

// Linear search over the table; null means the number has no text here, which FormatMessageA turns
// into ERROR_MR_MID_NOT_FOUND.
const char* findMessage(DWORD number) {
    for (const SystemMessage& message : systemMessages) {
        if (message.number == number) {
            return message.text;
        }
    }
    return nullptr;
}

} // namespace

// Source, language and arguments are ignored, and texts are copied without expanding inserts.
// Without FORMAT_MESSAGE_FROM_SYSTEM no lookup is made, and the call ends as for an unknown
// number.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
    const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0 ? findMessage(messageId) : nullptr;
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    DWORD length = static_cast<DWORD>(std::strlen(text));
    // In this mode buffer is really the address of a char*, and size is not consulted. The caller
    // owns the block stored there and releases it with LocalFree.
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        auto* allocated = static_cast<char*>(std::malloc(length + 1));
        if (allocated == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // The extra byte copies the terminator, which the returned length leaves out.
        std::memcpy(allocated, text, length + 1);
        *reinterpret_cast<char**>(buffer) = allocated;
        return length;
    }
    // Room for the terminator is required too: number 5 has 19 characters with its line end, so
    // size must be at least 20. On failure nothing is written.
    if (buffer == nullptr || size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return length;
}

// Must stay the counterpart of the malloc in FormatMessageA. A null pointer is accepted, and the
// null result is how Win32 reports success.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

} // namespace Platform
