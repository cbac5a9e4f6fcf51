/*
 * Walks the session's controllers and, in each, one list of objects until a handle matches, then
 * hands out that object's owner. The three public functions share this search and differ in the
 * list getter and the failure texts they pass in.
 */
#include "ControllerOfObject.h"

#include "KraErrors.h"

namespace {

// The two texts that vary by object kind; the texts for a null session and for a match without an
// owner are the same for all three.
struct LookupTexts {
    const char* nullOut;
    const char* notFound;
};

template <typename List>
CConsolidatedError ownerOf(Session* session, DWORD handle, Controller** controller,
                           List (Controller::*list)() const, const LookupTexts& texts) {
    constexpr DWORD code = CConsolidatedError::GENERAL_ERROR_NULL_PARAMETER;
    if (session == nullptr) {
        return KraErrors::Make(code, "Session is null");
    }
    if (controller == nullptr) {
        return KraErrors::Make(code, texts.nullOut);
    }
    // The output is written on success alone, so after an error the caller's pointer keeps its
    // earlier value.
    for (const std::unique_ptr<Controller>& candidate : session->GetControllers()) {
        for (const auto& object : ((*candidate).*list)()) {
            if (object->GetHandle() != handle) {
                continue;
            }
            // The owner is taken from the object itself, not from the controller being walked. A
            // match without an owner ends the search with an error; later objects are not tried.
            if (object->GetOwner() == nullptr) {
                return KraErrors::Make(code, "Failed to get controller");
            }
            *controller = object->GetOwner();
            return CConsolidatedError();
        }
    }
    return KraErrors::Make(code, texts.notFound);
}

} // namespace

CConsolidatedError getControllerOfDisk(Session* session, DWORD diskHandle, Controller** controller) {
    return ownerOf(session, diskHandle, controller, &Controller::GetDisks,
                   {"Failed to get controller", "Failed to get disk"});
}

CConsolidatedError getControllerOfArray(Session* session, DWORD arrayHandle, Controller** controller) {
    return ownerOf(session, arrayHandle, controller, &Controller::GetArrays,
                   {"Controller is null", "Failed to get array"});
}

CConsolidatedError getControllerOfVolume(Session* session, DWORD volumeHandle, Controller** controller) {
    return ownerOf(session, volumeHandle, controller, &Controller::GetVolumes,
                   {"Controller is null", "Failed to get volume for the given volume handle"});
}
