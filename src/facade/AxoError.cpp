#include "AxoError.h"

#include "errors/CConsolidatedError.h"
#include "platform/TextConversion.h"

namespace AxoData {
namespace {

using WideReader = DWORD (CConsolidatedError::*)(WCHAR*, DWORD) const;
using WholeText = std::string (CConsolidatedError::*)() const;

std::u16string toManaged(const WCHAR* text, std::size_t length) {
    return std::u16string(text, text + length);
}

// A text that is absent reads as empty. One that does not fit the buffer keeps
// its first TextBufferCharacters - 1 characters, without splitting a surrogate pair.
std::u16string readText(const CConsolidatedError& error, WideReader reader, WholeText whole) {
    // The reader is given the size in bytes, while TextBufferCharacters counts units.
    WCHAR buffer[AxoError::TextBufferCharacters] = {};
    if ((error.*reader)(buffer, sizeof buffer) != 0) {
        return toManaged(buffer, Platform::WideLength(buffer));
    }
    // The reader also gives 0 for a text that does not fit, so the needed length decides. A text
    // of 1,500 units needs 1,501, more than 1,024, and is cut to at most 1,023; an absent one
    // returns empty here.
    if ((error.*reader)(nullptr, 0) <= AxoError::TextBufferCharacters) {
        return {};
    }
    Platform::WideString text = Platform::WidePrefix((error.*whole)(), AxoError::TextBufferCharacters - 1);
    return toManaged(text.data(), text.size());
}

// ErrorCode is signed, so 0xA00000AA is compared as -1610612566.
constexpr std::int32_t busyCode = static_cast<std::int32_t>(CConsolidatedError::GENERAL_ERROR_DRIVER_BUSY);

} // namespace

AxoError::AxoError() = default;

AxoError::AxoError(CConsolidatedError error)
    : ErrorType(static_cast<std::int32_t>(error.GetErrorType())),
      ErrorCode(static_cast<std::int32_t>(error.GetErrorCode())),
      Error(
          readText(error, &CConsolidatedError::GetErrorCodeString, &CConsolidatedError::ErrorCodeStringText)),
      ErrorMessage(
          readText(error, &CConsolidatedError::GetErrorMessage, &CConsolidatedError::ErrorMessageText)),
      DebugInformation(readText(error, &CConsolidatedError::GetDebugInformation,
                                &CConsolidatedError::DebugInformationText)) {}

bool AxoError::IsError() const {
    return ErrorType != 0;
}

bool AxoError::IsSuccessful() const {
    return ErrorType == 0;
}

bool AxoError::IsBusyError() const {
    return IsError() && ErrorCode == busyCode;
}

} // namespace AxoData
