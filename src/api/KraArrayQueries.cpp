/*
 * Answers the array queries of the C API from the controllers of a session. The exported calls run
 * their internal counterparts inside RunKraFrame, which hands them the session for the id. Handles
 * listed by the first query are what the second one searches for, and fillArrayInfo turns a match
 * into a record from the array's group data and its controller.
 */
#include "KraArrayQueries.h"

#include "BoundedText.h"
#include "ControllerList.h"
#include "HandleList.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "PortView.h"

#include "model/AhciController.h"

#include <cstdio>
#include <cstring>

namespace {

using Error = CConsolidatedError;

// 64-bit so that the product is too: 3,000,000 MB becomes 3,145,728,000,000 bytes, past the range
// of 32 bits.
constexpr std::uint64_t BYTES_PER_MB = 1ull << 20;
// Array states of the record that mean the array is busy.
constexpr DWORD BUSY_STATE_FIRST = 1, BUSY_STATE_LAST = 6;

const char* arrayNamePrefix(const Controller& controller) {
    switch (controller.GetKind()) {
    case ControllerKind::Ahci: {
        const auto& ahci = static_cast<const AhciController&>(controller);
        CIoctlMpReadPci_GetDeviceId* deviceId = ahci.GetPciDeviceId();
        // The device id decides only when its request is readable; otherwise the controller counts
        // as plain SATA.
        bool secondary = PortView::Readable(deviceId) && IsSecondarySataController(deviceId->GetValue());
        return secondary ? "zSATA" : "SATA";
    }
    case ControllerKind::Nvme:
    case ControllerKind::Spanning:
        return "NVMe*";
    }
    return "Unknown";
}

// State 0 gives normal and 1 to 6 give busy; 7 and above fall to unknown.
std::uint32_t arrayStateOf(DWORD state) {
    if (state == 0) {
        return KraArrayStateNormal;
    }
    return state >= BUSY_STATE_FIRST && state <= BUSY_STATE_LAST ? KraArrayStateBusy : KraArrayStateUnknown;
}

} // namespace

CConsolidatedError fillArrayInfo(const Controller& controller, const RaidArray& array, _KRA_ArrayInfo* info) {
    // Cleared before the record check, so the caller gets zeros, not old data, when that check
    // fails.
    std::memset(info, 0, sizeof *info);
    const char* prefix = arrayNamePrefix(controller);
    CIoctlRaidArrayGroup* record = array.GetArrayGroup();
    if (record == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INTERNAL_ERROR,
                               "No Valid RaidArrayGroup inside fillArrayInfo");
    }
    info->arrayHandle = array.GetHandle();
    char name[sizeof info->name + 16];
    // The ordinal is padded with zeros to four digits: 3 on a secondary SATA controller gives
    // "zSATA_Array_0003", 16 characters for a field of 21.
    std::snprintf(name, sizeof name, "%s_Array_%4.4d", prefix, static_cast<int>(record->GetArrayOrdinal()));
    CopyBoundedText(info->name, name);
    info->state = arrayStateOf(record->GetArrayState());
    info->totalSize = record->GetTotalMB() * BYTES_PER_MB;
    info->freeSize = record->GetFreeMB() * BYTES_PER_MB;
    info->writeCachePolicy = record->IsWriteCacheOn() ? KraWriteCachePolicyOn : KraWriteCachePolicyOff;
    info->numDisks = record->GetNumDisks();
    info->numVolumes = record->GetNumRaidDevs();
    info->controllerHandle = controller.GetHandle();
    info->minDiskSize = record->GetArrayId();
    return Error();
}

CConsolidatedError internalKraGetArrayHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    static const HandleList::Texts texts = {"NULL Session passed into internalKraGetArrayHandles",
                                            "Buffer to fill the Array handles was too small",
                                            "Insufficient handle count passed into get Array handles\n"};
    // With the entry count as bound, a controller is skipped only when its own arrays outnumber
    // the capacity; its ports and disks play no part.
    return HandleList::FillPerController(
        session, handleList, handleCount, texts,
        [](const Controller& controller) { return HandleList::HandlesOf(controller.GetArrays()); },
        &HandleList::EntryCountBound);
}

CConsolidatedError internalKraArrayInfo(Session* session, DWORD arrayHandle, _KRA_ArrayInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraArrayInfo");
    }
    // The search goes through the controllers because the record needs the owner too, for the name
    // prefix and the controller handle. info stays untouched when nothing matches.
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<RaidArray>& array : controller->GetArrays()) {
            if (array->GetHandle() == arrayHandle) {
                return fillArrayInfo(*controller, *array, info);
            }
        }
    }
    return KraErrors::InvalidHandle("internalKraArrayInfo", arrayHandle);
}

_KRA_Error KraGetArrayHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetArrayHandles(session, handleList, handleCount);
    });
}

_KRA_Error KraGetArrayInfo(DWORD sessionId, DWORD arrayHandle, _KRA_ArrayInfo* info) {
    return RunKraFrame(sessionId,
                       [&](Session* session) { return internalKraArrayInfo(session, arrayHandle, info); });
}
