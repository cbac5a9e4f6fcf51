#include "RaidArray.h"

#include "Controller.h"
#include "HandleManager.h"
#include "ModelRequests.h"

#include <cstdio>

CConsolidatedError RaidArray::Populate(DeviceLocatorEntry* entry, DWORD arrayOrdinal,
                                       Controller* controller) {
    ordinal = arrayOrdinal;
    arrayGroup = Model::MakeVerifiedRequest<CIoctlRaidArrayGroup>(entry, arrayOrdinal);
    CConsolidatedError error = arrayGroup->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get array group info in RaidArray::Populate");
        return error;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Array_%4.4d_%4.4d", static_cast<int>(controller->GetHandle()),
                  static_cast<int>(arrayGroup->GetArrayOrdinal()));
    name = text;
    handle = HandleManager::Instance()->GetHandle(HANDLE_KIND_ARRAY, text);
    owner = controller;
    return error;
}
