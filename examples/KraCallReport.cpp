#include "KraCallReport.h"

#include "api/KraEndDeviceQueries.h"

#include <cstdio>

namespace KraCallReport {

std::string Narrow(const WCHAR* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) {
        result.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return result;
}

std::string Failure(const _KRA_Error& record) {
    std::string text = Narrow(record.errorCodeString);
    char code[32];
    std::snprintf(code, sizeof code, "code 0x%08X", static_cast<unsigned>(record.errorCode));
    return text.empty() ? code : text + " (" + code + ")";
}

bool Report(_KRA_Error record, const char* call) {
    bool ok = record.errorType == 0 && record.status == 0;
    if (ok) {
        std::printf("  %s: success\n", call);
    } else {
        std::printf("  %s: failed, %s\n", call, Failure(record).c_str());
        for (const auto& [label, text] :
             {std::pair{"message:", record.errorMessage}, std::pair{"debug:  ", record.debugInformation}}) {
            if (std::string line = Narrow(text); !line.empty()) {
                std::printf("    %s %s\n", label, line.c_str());
            }
        }
    }
    CleanupKraError(&record);
    return ok;
}

std::vector<DWORD> HandleList(_KRA_Error (*function)(DWORD, DWORD*, DWORD*), DWORD session,
                              _KRA_Error* failure) {
    std::vector<DWORD> handles(256);
    DWORD count = static_cast<DWORD>(handles.size());
    _KRA_Error record = function(session, handles.data(), &count);
    if (record.errorType != 0 && count > handles.size()) {
        CleanupKraError(&record);
        handles.resize(count);
        record = function(session, handles.data(), &count);
    }
    bool ok = record.errorType == 0;
    if (!ok && failure != nullptr) {
        *failure = record;
    } else {
        CleanupKraError(&record);
    }
    handles.resize(ok ? count : 0);
    return handles;
}

std::vector<_KRA_EndDeviceInfo> EndDevices(DWORD session) {
    std::vector<_KRA_EndDeviceInfo> devices;
    for (DWORD handle : HandleList(KraGetEndDeviceHandles, session)) {
        _KRA_EndDeviceInfo info{};
        _KRA_Error record = KraGetEndDeviceInfo(session, handle, &info);
        if (record.errorType == 0) {
            devices.push_back(info);
        }
        CleanupKraError(&record);
    }
    return devices;
}

} // namespace KraCallReport
