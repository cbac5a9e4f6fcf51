#include "OperatingSystemMachine.h"

namespace Platform {

CONFIGRET OperatingSystemMachine::CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags,
                                                        HMACHINE machine) {
    return ::CM_Locate_DevNode_ExA(node, deviceId, flags, machine);
}

CONFIGRET OperatingSystemMachine::CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine) {
    return ::CM_Reenumerate_DevNode_Ex(node, flags, machine);
}

} // namespace Platform
