#include "VyreException.h"

#include "platform/ThreadState.h"

#include <utility>

namespace ZUL {

// The last error is read before anything else can change it.
VyreException::VyreException(std::string message, std::string function, std::string file, std::uint32_t line)
    : VyreException(std::move(message), Platform::GetLastError(), std::move(function), std::move(file),
                    line) {}

VyreException::VyreException(std::string message, std::uint32_t code, std::string function, std::string file,
                             std::uint32_t line)
    : message_(std::move(message)), function_(std::move(function)), file_(std::move(file)), line_(line),
      code_(code) {}

std::string SourceFileOf(const char* path) {
    std::string text(path);
    std::size_t name = text.find_last_of("/\\");
    std::size_t folder =
        name == std::string::npos || name == 0 ? std::string::npos : text.find_last_of("/\\", name - 1);
    std::size_t start = folder == std::string::npos ? 0 : folder + 1;
    std::size_t dot = text.find('.', name == std::string::npos ? 0 : name);
    std::string file = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    for (char& c : file) {
        c = c == '\\' ? '/' : c;
    }
    return file;
}

const char* VyreException::what() const noexcept {
    return message_.c_str();
}

ZulException::ZulException(std::string message, zul_status status, std::string function, std::string file,
                           std::uint32_t line)
    : VyreException(std::move(message), status, std::move(function), std::move(file), line) {}

} // namespace ZUL
