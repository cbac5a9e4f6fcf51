#include "DemoControllerActions.h"

#include "DemoNames.h"
#include "KraCallReport.h"

#include "api/KraArrayQueries.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/actions/ArrayActions.h"
#include "api/actions/ControllerActions.h"
#include "api/actions/PhyActions.h"
#include "api/actions/RescanAction.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the demonstration changes, as the C API reports it.
struct Targets {
    DWORD disk = 0;
    DWORD phy = 0;
    DWORD controller = 0;
    DWORD array = 0;
    std::uint32_t ledState = 0;
    std::uint32_t readPatrolEnabled = 0;
    std::uint32_t writeCachePolicy = 0;
};

// Prints the outcome of an action; true on success.
bool outcome(const char* action, _KRA_Error record) {
    if (record.errorType == 0) {
        std::printf("  %-34s success\n", action);
    } else {
        std::printf("  %-34s %s %s\n", action, KraCallReport::Failure(record).c_str(),
                    KraCallReport::Narrow(record.errorMessage).c_str());
    }
    bool succeeded = record.errorType == 0;
    CleanupKraError(&record);
    return succeeded;
}

// Reads the targets (found once, by the first session) and their current values.
void read(Targets& targets) {
    DWORD session = 0;
    _KRA_Error opened = KraSessionOpen(&session);
    CleanupKraError(&opened);
    for (DWORD handle : KraCallReport::HandleList(KraGetControllerHandles, session)) {
        _KRA_ControllerInfo info{};
        _KRA_Error record = KraGetControllerInfo(session, handle, &info);
        CleanupKraError(&record);
        if (targets.controller == 0 && info.controllerType == KraControllerTypeAhci) {
            targets.controller = handle;
        }
        if (handle == targets.controller) {
            targets.readPatrolEnabled = info.readPatrolEnabled;
        }
    }
    for (DWORD handle : KraCallReport::HandleList(KraGetPhyHandles, session)) {
        _KRA_PhyInfo info{};
        _KRA_Error record = KraGetPhyInfo(session, handle, &info);
        CleanupKraError(&record);
        if (targets.phy == 0 && info.controllerHandle == targets.controller &&
            info.deviceType == KraDeviceTypeEndDevice) {
            targets.phy = handle;
            targets.disk = info.deviceHandle;
        }
    }
    _KRA_EndDeviceInfo disk{};
    _KRA_Error diskRecord = KraGetEndDeviceInfo(session, targets.disk, &disk);
    CleanupKraError(&diskRecord);
    targets.ledState = disk.ledState;
    for (DWORD handle : KraCallReport::HandleList(KraGetArrayHandles, session)) {
        _KRA_ArrayInfo info{};
        _KRA_Error record = KraGetArrayInfo(session, handle, &info);
        CleanupKraError(&record);
        if (targets.array == 0) {
            targets.array = handle;
        }
        if (handle == targets.array) {
            targets.writeCachePolicy = info.writeCachePolicy;
        }
    }
    _KRA_Error closed = KraSessionClose(session);
    CleanupKraError(&closed);
}

const char* onOff(std::uint32_t enabled) {
    return enabled != 0 ? "on" : "off";
}

const char* policyName(std::uint32_t policy) {
    return policy == KraWriteCachePolicyOn ? "on" : policy == KraWriteCachePolicyOff ? "off" : "unknown";
}

void change(const char* what, DWORD handle, const std::string& before, const std::string& after) {
    char label[64];
    std::snprintf(label, sizeof label, "%s %u", what, static_cast<unsigned>(handle));
    std::printf("  %-34s %s -> %s\n", label, before.c_str(), after.c_str());
}

} // namespace

void DemonstrateControllerActions() {
    std::printf("Phy, controller and array actions and a rescan through the C API:\n");
    _KRA_Error initialized = KraInitialize();
    CleanupKraError(&initialized);
    Targets before;
    read(before);
    if (before.phy == 0 || before.array == 0) {
        std::printf("  no SATA disk with a phy, or no array\n");
        _KRA_Error finalized = KraFinalize();
        CleanupKraError(&finalized);
        return;
    }
    DWORD enable = before.writeCachePolicy == KraWriteCachePolicyOn ? 0 : 1;
    outcome("KraPhyLocate (phy of disk)", KraPhyLocate(before.phy, 0));
    outcome("KraReadPatrolSetState (on)", KraReadPatrolSetState(before.controller, 1));
    outcome(enable != 0 ? "KraArraySetWriteCacheState (on)" : "KraArraySetWriteCacheState (off)",
            KraArraySetWriteCacheState(before.array, enable));
    outcome("KraRescan", KraRescan());
    Targets after = before;
    read(after);
    change("locate LED of disk", before.disk, DemoNames::LedState(before.ledState),
           DemoNames::LedState(after.ledState));
    change("read patrol of controller", before.controller, onOff(before.readPatrolEnabled),
           onOff(after.readPatrolEnabled));
    change("write cache of array", before.array, policyName(before.writeCachePolicy),
           policyName(after.writeCachePolicy));
    _KRA_Error finalized = KraFinalize();
    CleanupKraError(&finalized);
}
