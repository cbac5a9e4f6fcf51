#include "KraCallReport.h"

#include <cstdio>

namespace KraCallReport {

std::string Narrow(const WCHAR* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) {
        result.push_back(static_cast<char>(*text));
    }
    return result;
}

bool Report(_KRA_Error record, const char* call) {
    bool ok = record.errorType == 0 && record.status == 0;
    if (ok) {
        std::printf("  %s: success\n", call);
    } else {
        std::printf("  %s: status %u, code 0x%08X\n", call, static_cast<unsigned>(record.status),
                    record.errorCode);
        std::printf("    message: %s\n", Narrow(record.errorMessage).c_str());
        std::printf("    debug:   %s\n", Narrow(record.debugInformation).c_str());
    }
    CleanupKraError(&record);
    return ok;
}

std::vector<DWORD> HandleList(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session) {
    std::vector<DWORD> handles(256);
    DWORD count = static_cast<DWORD>(handles.size());
    _KRA_Error record = function(session, handles.data(), &count);
    bool ok = record.errorType == 0;
    CleanupKraError(&record);
    handles.resize(ok ? count : 0);
    return handles;
}

} // namespace KraCallReport
