#include "SystemMessages.h"

namespace Platform {

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments) {
    return ::FormatMessageA(flags, source, messageId, languageId, buffer, size,
                            static_cast<va_list*>(arguments));
}

HLOCAL LocalFree(HLOCAL memory) {
    return ::LocalFree(memory);
}

} // namespace Platform
