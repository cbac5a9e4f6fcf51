#include "VyreException.h"

#include "platform/ThreadState.h"

#include <utility>

namespace ZUL {

// The last error is read before anything else can change it.
VyreException::VyreException(std::string message, std::string function, std::string file, std::uint32_t line)
    : VyreException(std::move(message), Platform::GetLastError(), std::move(function), std::move(file), line) {}

VyreException::VyreException(std::string message, std::uint32_t code, std::string function, std::string file,
                             std::uint32_t line)
    : message_(std::move(message)), function_(std::move(function)), file_(std::move(file)), line_(line),
      code_(code) {}

const char* VyreException::what() const noexcept { return message_.c_str(); }

ZulException::ZulException(std::string message, zul_status status, std::string function, std::string file,
                           std::uint32_t line)
    : VyreException(std::move(message), status, std::move(function), std::move(file), line) {}

} // namespace ZUL
