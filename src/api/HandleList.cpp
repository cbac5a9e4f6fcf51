#include "HandleList.h"

#include "KraErrors.h"

#include <optional>

namespace HandleList {

bool RejectsNullList(const DWORD* handleList, const DWORD* handleCount, CConsolidatedError& error) {
    if (handleList == nullptr && *handleCount != 0) {
        error = KraErrors::Make(CConsolidatedError::ZUL_ERROR_INVALID_HANDLE,
                                "NULL handleList was passed for a non-zero handleCount");
        return true;
    }
    return false;
}

// Can exceed the number of entries, since ports and disks are added up even when the callback
// returns fewer handles.
std::size_t PortsAndDisksBound(const Controller& controller, const EntryList&) {
    return controller.GetPorts().size() + controller.GetDisks().size();
}

std::size_t EntryCountBound(const Controller&, const EntryList& entries) {
    return entries.size();
}

CConsolidatedError FillPerController(Session* session, DWORD* handleList, DWORD* handleCount,
                                     const Texts& texts,
                                     const std::function<std::vector<DWORD>(const Controller&)>& entriesOf) {
    return FillPerController(session, handleList, handleCount, texts, entriesOf, &PortsAndDisksBound);
}

CConsolidatedError FillPerController(Session* session, DWORD* handleList, DWORD* handleCount,
                                     const Texts& texts,
                                     const std::function<EntryList(const Controller&)>& entriesOf,
                                     Bound boundOf) {
    CConsolidatedError error;
    if (RejectsNullList(handleList, handleCount, error)) {
        return error;
    }
    if (session == nullptr) {
        return KraErrors::Make(CConsolidatedError::ZUL_ERROR_INVALID_SESSION, texts.nullSession);
    }
    const std::size_t capacity = *handleCount;
    std::size_t written = 0;
    std::size_t needed = 0;
    // Each failure replaces the one before, texts and all.
    std::optional<CConsolidatedError> failure;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        std::vector<DWORD> entries = entriesOf(*controller);
        needed += entries.size();
        if (boundOf(*controller, entries) > capacity) {
            failure.emplace(
                KraErrors::Make(CConsolidatedError::ZUL_ERROR_BUFFER_TOO_SMALL, texts.controllerLarge));
            continue;
        }
        for (DWORD handle : entries) {
            if (written < capacity) {
                handleList[written++] = handle;
            } else {
                failure.emplace(
                    KraErrors::Make(CConsolidatedError::GENERAL_ERROR_OUT_OF_MEMORY, texts.overflow));
            }
        }
    }
    if (failure) {
        *handleCount = static_cast<DWORD>(needed);
        return *failure;
    }
    *handleCount = static_cast<DWORD>(written);
    return error;
}

CConsolidatedError FillWhole(const std::vector<DWORD>& handles, DWORD* handleList, DWORD* handleCount,
                             DWORD code, const char* tooSmall) {
    if (*handleCount < handles.size()) {
        *handleCount = static_cast<DWORD>(handles.size());
        return KraErrors::Make(code, tooSmall);
    }
    for (std::size_t index = 0; index < handles.size(); ++index) {
        handleList[index] = handles[index];
    }
    *handleCount = static_cast<DWORD>(handles.size());
    return CConsolidatedError();
}

} // namespace HandleList
