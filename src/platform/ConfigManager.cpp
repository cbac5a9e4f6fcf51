#include "ConfigManager.h"

#include "Machine.h"

namespace Platform {

namespace {
// The root of a device tree without devices.
constexpr DEVINST ROOT_NODE = 1;
} // namespace

// A machine without devices still has the root of its device tree; only the
// root can be located, and re-enumerating it finds nothing new.
CONFIGRET Machine::CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG, HMACHINE) {
    if (node == nullptr) {
        return CR_INVALID_POINTER;
    }
    *node = 0;
    if (deviceId != nullptr && *deviceId != '\0') {
        return CR_NO_SUCH_DEVNODE;
    }
    *node = ROOT_NODE;
    return CR_SUCCESS;
}

CONFIGRET Machine::CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG, HMACHINE) {
    return node == ROOT_NODE ? CR_SUCCESS : CR_INVALID_DEVNODE;
}

CONFIGRET CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine) {
    return CurrentMachine().CM_Locate_DevNode_ExA(node, deviceId, flags, machine);
}

CONFIGRET CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine) {
    return CurrentMachine().CM_Reenumerate_DevNode_Ex(node, flags, machine);
}

} // namespace Platform
