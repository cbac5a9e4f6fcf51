#include "RescanAction.h"

#include "api/KraErrors.h"
#include "api/KraFrame.h"
#include "platform/ConfigManager.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"

namespace {

using Error = CConsolidatedError;

// Locates the root node and re-enumerates the tree from it.
Error reenumerate() {
    Error error;
    DEVINST root = 0;
    CONFIGRET result = Platform::CM_Locate_DevNode_ExA(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL, nullptr);
    if (result != CR_SUCCESS) {
        error.SetError(Error::ZUL_ERROR_FAILED);
        error.AddDebugInformation("Failed to Locate Device Node. Locate_DevNode_Ex() returned: 0x%x",
                                  static_cast<unsigned>(result));
        return error;
    }
    result = Platform::CM_Reenumerate_DevNode_Ex(root, 0, nullptr);
    if (result != CR_SUCCESS) {
        error.SetError(Error::ZUL_ERROR_FAILED);
        error.AddDebugInformation("Failed to Reenumerate Device Node. Reenumerate_DevNode_ex() returned 0x%X",
                                  static_cast<unsigned>(result));
    }
    return error;
}

} // namespace

CConsolidatedError internalKraRescan() {
    Platform::SetLastError(ERROR_SUCCESS);
    HANDLE semaphore = Platform::CreateSemaphoreA(nullptr, 0, 1, RESCAN_SEMAPHORE_NAME);
    DWORD created = Platform::GetLastError();
    if (semaphore != nullptr && created == ERROR_ALREADY_EXISTS) {
        Platform::CloseHandle(semaphore);
        return KraErrors::Make(Error::ZUL_ERROR_TIMEOUT, "System Rescan Busy");
    }
    if (semaphore == nullptr) {
        Error error = KraErrors::Make(Error::ZUL_ERROR_FAULT, "System Rescan Busy");
        error.AddErrorMessage(" Could not open semaphore");
        return error;
    }
    Error error = reenumerate();
    Platform::CloseHandle(semaphore);
    return error;
}

// The common frame builds its temporary session as for every action; the
// worker does not use it.
_KRA_Error KraRescan() {
    return RunKraFrame(0, [](Session*) { return internalKraRescan(); });
}
