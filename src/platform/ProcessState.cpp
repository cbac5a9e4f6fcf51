/*
 * Collects reset functions during static initialisation and later runs them, newest first, before
 * putting back the default machine, clock and entry points.
 */
#include "ProcessState.h"

#include "Clock.h"
#include "DeviceIoEntryPoints.h"
#include "Machine.h"

#include <mutex>
#include <vector>

namespace Platform {
namespace {

struct Resets {
    std::mutex lock;
    std::vector<ResetFunction> functions;
};

Resets& resets() {
    // Built on first use, because registrations come from static initialisers of other files,
    // whose order is not fixed.
    static Resets registered;
    return registered;
}

} // namespace

bool RegisterProcessStateReset(ResetFunction reset) {
    std::lock_guard<std::mutex> guard(resets().lock);
    resets().functions.push_back(reset);
    return true;
}

void ResetProcessState() {
    std::vector<ResetFunction> functions;
    {
        std::lock_guard<std::mutex> guard(resets().lock);
        // The copy lets resets run unlocked, so one that registers another cannot deadlock.
        functions = resets().functions;
    }
    // Undo in the reverse order of registration.
    for (auto it = functions.rbegin(); it != functions.rend(); ++it) {
        (*it)();
    }
    createFileAPtr = &MachineCreateFileA;
    deviceIoControlPtr = &MachineDeviceIoControl;
    closeHandlePtr = &MachineCloseHandle;
    InstallMachine(nullptr);
    InstallClock(nullptr);
}

} // namespace Platform
