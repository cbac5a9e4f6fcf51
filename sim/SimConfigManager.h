// The configuration manager of the simulated machine: the root node of the
// device tree, which can be located and re-enumerated. A re-enumeration finds
// no new device: the device tree stays as it was built.
#pragma once

#include "platform/ConfigManagerTypes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

class Latch;

class SimConfigManager {
public:
    // The root node's device instance.
    static constexpr DEVINST ROOT_NODE = 1;

    // What one call received.
    struct Call {
        std::string function; // "CM_Locate_DevNode_ExA" or "CM_Reenumerate_DevNode_Ex"
        DEVINST node = 0;     // the node re-enumerated (0 for a locate)
        bool nullDeviceId = true;
        std::string deviceId;
        ULONG flags = 0;
        bool localMachine = true;
        CONFIGRET result = CR_SUCCESS;
    };

    CONFIGRET Locate(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine);
    CONFIGRET Reenumerate(DEVINST node, ULONG flags, HMACHINE machine);

    // The next calls of the function fail with the result (every call until cleared).
    void FailLocate(CONFIGRET result) {
        std::lock_guard<std::mutex> guard(lock_);
        locateFailure_ = result;
    }
    void FailReenumerate(CONFIGRET result) {
        std::lock_guard<std::mutex> guard(lock_);
        reenumerateFailure_ = result;
    }
    void ClearFailures();
    // Holds each re-enumeration inside the configuration manager until released.
    std::shared_ptr<Latch> HoldReenumerations();

    // Re-enumerations carried out.
    unsigned Reenumerations() const;
    std::vector<Call> Calls() const;

private:
    mutable std::mutex lock_;
    std::optional<CONFIGRET> locateFailure_;
    std::optional<CONFIGRET> reenumerateFailure_;
    std::shared_ptr<Latch> latch_;
    unsigned reenumerations_ = 0;
    std::vector<Call> calls_;
};

} // namespace Sim
