// The registry of the simulated machine: keys under HKEY_LOCAL_MACHINE with
// their values, with the contracts of RegOpenKeyExA, RegQueryValueExA and
// RegCloseKey. Key paths and value names are compared without regard to case.
#pragma once

#include "platform/RegistryTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Sim {

struct LoggedKeyOpen {
    std::string path;
    DWORD options = 0;
    REGSAM access = 0;
    LSTATUS result = 0;
};

class SimRegistry {
public:
    // The key that marks the pre-installation environment.
    static constexpr char PREINSTALLATION_KEY[] = "System\\CurrentControlSet\\Control\\MiniNT";

    void AddKey(const std::string& path);
    void RemoveKey(const std::string& path);
    void SetValue(const std::string& keyPath, const std::string& name, DWORD type,
                  std::vector<std::uint8_t> data);
    void SetDword(const std::string& keyPath, const std::string& name, DWORD value);
    // Opening the key fails with this error (such as ERROR_ACCESS_DENIED).
    void FailOpen(const std::string& path, LSTATUS error);

    // Observation
    std::vector<LoggedKeyOpen> Opens() const;
    unsigned OpenKeys() const;
    std::vector<std::string> Violations() const;

    LSTATUS Open(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
    LSTATUS Query(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
    LSTATUS Close(HKEY key);

private:
    struct Value {
        DWORD type = 0;
        std::vector<std::uint8_t> data;
    };
    struct Key {
        std::map<std::string, Value> values; // by lower-case name
    };
    struct OpenKey {
        std::string path; // lower case
        REGSAM access = 0;
    };

    static std::string folded(const std::string& text);

    mutable std::mutex lock_;
    std::map<std::string, Key> keys_; // by lower-case path
    std::map<std::string, LSTATUS> failingOpens_;
    std::map<HKEY, OpenKey> open_;
    std::uintptr_t nextKey_ = 0x7100;
    std::vector<LoggedKeyOpen> opens_;
    std::vector<std::string> violations_;
};

} // namespace Sim
