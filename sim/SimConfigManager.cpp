/*
 * Answers locate and re-enumerate calls for a device tree that holds just a root node, and records
 * each call with its result. Both functions test the arguments first and a set failure last, so a
 * bad argument gets its own error even while a failure is set. One mutex guards the failures, the
 * latch, the counter and the call list.
 */
#include "SimConfigManager.h"

#include "SimMachine.h"

namespace Sim {
namespace {

// Flags the functions know: phantom, cancel-remove and no-validation for a
// locate; synchronous, retry-installation and asynchronous for a re-enumeration.
constexpr ULONG LOCATE_FLAGS = 0x7;
constexpr ULONG REENUMERATE_FLAGS = 0x7;
constexpr CONFIGRET INVALID_FLAG = 0x00000004;
// Remote machines are not part of the simulation.
constexpr CONFIGRET INVALID_MACHINE = 0x0000002F;

} // namespace

CONFIGRET SimConfigManager::Locate(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine) {
    std::lock_guard<std::mutex> guard(lock_);
    Call call;
    call.function = "CM_Locate_DevNode_ExA";
    call.nullDeviceId = deviceId == nullptr;
    call.deviceId = deviceId != nullptr ? deviceId : "";
    call.flags = flags;
    call.localMachine = machine == nullptr;
    if (node == nullptr) {
        call.result = CR_INVALID_POINTER;
    } else if ((flags & ~LOCATE_FLAGS) != 0) {
        call.result = INVALID_FLAG;
    } else if (machine != nullptr) {
        call.result = INVALID_MACHINE;
    } else if (locateFailure_) {
        call.result = *locateFailure_;
    } else if (!call.deviceId.empty()) {
        // Only the root is known by the configuration manager of this machine.
        call.result = CR_NO_SUCH_DEVNODE;
    }
    // Any failure writes 0 to the node, which cannot be mistaken for ROOT_NODE (1).
    if (node != nullptr) {
        *node = call.result == CR_SUCCESS ? ROOT_NODE : 0;
    }
    calls_.push_back(call);
    return call.result;
}

CONFIGRET SimConfigManager::Reenumerate(DEVINST node, ULONG flags, HMACHINE machine) {
    std::shared_ptr<Latch> latch;
    {
        std::lock_guard<std::mutex> guard(lock_);
        latch = latch_;
    }
    // The latch was copied under the lock but is held outside it; with the mutex still taken,
    // Locate, Calls and ClearFailures would block for as long as the hold lasts.
    if (latch) {
        latch->hold();
    }
    // The failure is read only after the hold, so one set or cleared meanwhile decides this call.
    std::lock_guard<std::mutex> guard(lock_);
    Call call;
    call.function = "CM_Reenumerate_DevNode_Ex";
    call.node = node;
    call.flags = flags;
    call.localMachine = machine == nullptr;
    if (node != ROOT_NODE) {
        call.result = CR_INVALID_DEVNODE;
    } else if ((flags & ~REENUMERATE_FLAGS) != 0) {
        call.result = INVALID_FLAG;
    } else if (machine != nullptr) {
        call.result = INVALID_MACHINE;
    } else if (reenumerateFailure_) {
        call.result = *reenumerateFailure_;
    } else {
        ++reenumerations_;
    }
    calls_.push_back(call);
    return call.result;
}

void SimConfigManager::ClearFailures() {
    std::lock_guard<std::mutex> guard(lock_);
    locateFailure_.reset();
    reenumerateFailure_.reset();
}

// A new latch replaces the former one for later calls; a call that already copied the old latch
// stays with it, and the shared pointer keeps it alive.
std::shared_ptr<Latch> SimConfigManager::HoldReenumerations() {
    std::lock_guard<std::mutex> guard(lock_);
    latch_ = std::make_shared<Latch>();
    return latch_;
}

unsigned SimConfigManager::Reenumerations() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reenumerations_;
}

std::vector<SimConfigManager::Call> SimConfigManager::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

} // namespace Sim
