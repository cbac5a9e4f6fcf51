// The middleware's failures. A VyreException means that a request was not sent,
// that a device mutex failed or that a reply is inconsistent; a ZulException that
// the driver answered with a nonzero status.
#pragma once

#include "ZulTypes.h"

#include <cstdint>
#include <exception>
#include <string>

namespace ZUL {

class VyreException : public std::exception {
public:
    // The code is the calling thread's last error at construction.
    VyreException(std::string message, std::string function, std::string file, std::uint32_t line);
    VyreException(std::string message, std::uint32_t code, std::string function, std::string file,
                  std::uint32_t line);

    const char* what() const noexcept override;
    const std::string& GetMessageText() const { return message_; }
    const std::string& GetFunction() const { return function_; }
    const std::string& GetFile() const { return file_; }
    std::uint32_t GetLine() const { return line_; }
    std::uint32_t GetCode() const { return code_; }

private:
    std::string message_;
    std::string function_;
    std::string file_;
    std::uint32_t line_;
    std::uint32_t code_;
};

// The source file of a throw site as the exceptions carry it: its folder and
// its name without extension ("Middleware/Ioctl" for .../src/Middleware/Ioctl.cpp).
std::string SourceFileOf(const char* path);

// The source file of a send site, named (SourceFileOf) only when the send throws.
struct SourcePath {
    const char* path;
};

class ZulException : public VyreException {
public:
    ZulException(std::string message, zul_status status, std::string function, std::string file,
                 std::uint32_t line);

    zul_status GetStatus() const { return static_cast<zul_status>(GetCode()); }
};

} // namespace ZUL

// Throw sites name their operation, source file and line.
#define ZUL_SOURCE_FILE ::ZUL::SourceFileOf(__FILE__)
#define ZUL_SOURCE_PATH                                                                                      \
    ::ZUL::SourcePath {                                                                                      \
        __FILE__                                                                                             \
    }
#define ZUL_VYRE_EXCEPTION(message)                                                                          \
    ::ZUL::VyreException((message), __PRETTY_FUNCTION__, ZUL_SOURCE_FILE, __LINE__)
#define ZUL_VYRE_EXCEPTION_CODE(message, code)                                                               \
    ::ZUL::VyreException((message), (code), __PRETTY_FUNCTION__, ZUL_SOURCE_FILE, __LINE__)
#define ZUL_ZUL_EXCEPTION(message, status)                                                                   \
    ::ZUL::ZulException((message), (status), __PRETTY_FUNCTION__, ZUL_SOURCE_FILE, __LINE__)
// Sends a request, throwing VyreException with the message when it was not sent.
#define ZUL_INVOKE_OR_THROW(request, message)                                                                \
    (request).InvokeOrThrow((message), __PRETTY_FUNCTION__, ZUL_SOURCE_PATH, __LINE__)
