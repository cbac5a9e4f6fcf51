// The error record the facade hands to the application: a flat copy of one error
// object's type, code and three texts.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <string>

// The library's own error object, which only the library builds.
class CConsolidatedError;

namespace AxoData {

class AXO_EXPORT AxoError {
public:
    // Each text is read through a buffer of this many UTF-16 characters; a longer
    // text is cut to one character less, so a long chain of lines is not lost whole.
    static constexpr std::uint32_t TextBufferCharacters = 1024;

    // Success: type 0, code 0x20000000, empty texts.
    AxoError();
    // The library's own: an application has no CConsolidatedError to give it.
    explicit AxoError(CConsolidatedError error);

    bool IsError() const;
    bool IsSuccessful() const;
    // The driver is busy enumerating hardware (code 0xA00000AA); never for type 0.
    bool IsBusyError() const;

    std::int32_t ErrorType = 0;
    std::int32_t ErrorCode = 0x20000000; // no error
    std::u16string Error;
    std::u16string ErrorMessage;
    std::u16string DebugInformation;
};

} // namespace AxoData
