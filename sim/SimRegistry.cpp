#include "SimRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Sim {

std::string SimRegistry::folded(const std::string& text) {
    std::string result = text;
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

void SimRegistry::AddKey(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    // Indexing creates an empty key and leaves the values of an existing one alone. Parents are
    // not created: adding "a\b" does not make "a" openable.
    keys_[folded(path)];
}

void SimRegistry::RemoveKey(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    // Handles already open on the key stay open; Query on them then returns ERROR_FILE_NOT_FOUND.
    keys_.erase(folded(path));
}

void SimRegistry::SetValue(const std::string& keyPath, const std::string& name, DWORD type,
                           std::vector<std::uint8_t> data) {
    std::lock_guard<std::mutex> guard(lock_);
    keys_[folded(keyPath)].values[folded(name)] = Value{type, std::move(data)};
}

void SimRegistry::SetDword(const std::string& keyPath, const std::string& name, DWORD value) {
    std::vector<std::uint8_t> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    // Called without the lock held, since SetValue takes this non-recursive mutex itself.
    SetValue(keyPath, name, REG_DWORD, std::move(data));
}

void SimRegistry::FailOpen(const std::string& path, LSTATUS error) {
    std::lock_guard<std::mutex> guard(lock_);
    failingOpens_[folded(path)] = error;
}

std::vector<LoggedKeyOpen> SimRegistry::Opens() const {
    std::lock_guard<std::mutex> guard(lock_);
    return opens_;
}

unsigned SimRegistry::OpenKeys() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<unsigned>(open_.size());
}

std::vector<std::string> SimRegistry::Violations() const {
    std::lock_guard<std::mutex> guard(lock_);
    return violations_;
}

LSTATUS SimRegistry::Open(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string path = subKey != nullptr ? subKey : "";
    LoggedKeyOpen logged{path, options, access, ERROR_SUCCESS};
    // The returns below go through here, so failed opens are logged too, with the path as the
    // caller wrote it.
    auto finish = [&](LSTATUS status) {
        logged.result = status;
        opens_.push_back(logged);
        return status;
    };
    if (result == nullptr) {
        violations_.push_back("RegOpenKeyExA without a result pointer");
        return finish(ERROR_INVALID_PARAMETER);
    }
    if ((access & KEY_WOW64_64KEY) != 0 && (access & KEY_WOW64_32KEY) != 0) {
        violations_.push_back("RegOpenKeyExA asks for both registry views");
        return finish(ERROR_INVALID_PARAMETER);
    }
    std::string base;
    if (root == HKEY_LOCAL_MACHINE) {
        base.clear();
    } else if (auto parent = open_.find(root); parent != open_.end()) {
        base = parent->second.path;
    } else {
        return finish(ERROR_INVALID_HANDLE);
    }
    // With a parent open at "system\setup" and the subkey "Pe", full becomes "system\setup\pe"; an
    // empty subkey reopens the parent.
    std::string full = folded(path);
    if (!base.empty()) {
        full = full.empty() ? base : base + "\\" + full;
    }
    // Checked before existence, so an open can be made to fail for a key that was never added.
    if (auto failing = failingOpens_.find(full); failing != failingOpens_.end()) {
        return finish(failing->second);
    }
    // An empty path is HKEY_LOCAL_MACHINE itself, which opens without an entry in keys_.
    if (!full.empty() && keys_.count(full) == 0) {
        return finish(ERROR_FILE_NOT_FOUND);
    }
    auto key = reinterpret_cast<HKEY>(nextKey_);
    // Handle values are not reused, so a closed handle stays invalid.
    nextKey_ += 8;
    open_[key] = OpenKey{full, access};
    *result = key;
    return finish(ERROR_SUCCESS);
}

LSTATUS SimRegistry::Query(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                           LPDWORD size) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = open_.find(key);
    if (found == open_.end()) {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || (data != nullptr && size == nullptr)) {
        violations_.push_back("RegQueryValueExA with a reserved pointer or data without a size");
        return ERROR_INVALID_PARAMETER;
    }
    if ((found->second.access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    auto keyEntry = keys_.find(found->second.path);
    if (keyEntry == keys_.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    auto value = keyEntry->second.values.find(folded(valueName != nullptr ? valueName : ""));
    if (value == keyEntry->second.values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    auto bytes = static_cast<DWORD>(value->second.data.size());
    if (type != nullptr) {
        *type = value->second.type;
    }
    if (data == nullptr) {
        if (size != nullptr) {
            *size = bytes;
        }
        return ERROR_SUCCESS;
    }
    DWORD capacity = *size;
    *size = bytes;
    if (capacity < bytes) {
        return ERROR_MORE_DATA;
    }
    if (bytes > 0) {
        std::memcpy(data, value->second.data.data(), bytes);
    }
    return ERROR_SUCCESS;
}

LSTATUS SimRegistry::Close(HKEY key) {
    std::lock_guard<std::mutex> guard(lock_);
    if (open_.erase(key) == 0) {
        violations_.push_back("RegCloseKey of a key that is not open");
        return ERROR_INVALID_HANDLE;
    }
    return ERROR_SUCCESS;
}

} // namespace Sim
