// The configuration-manager functions the library uses, reaching the current
// machine, with the contracts of the functions of the same names.
#pragma once

#include "ConfigManagerTypes.h"

namespace Platform {

CONFIGRET CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine);
CONFIGRET CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine);

} // namespace Platform
