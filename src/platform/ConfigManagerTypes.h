// Configuration-manager types and constants used by the library. On Windows they
// come from the system headers; elsewhere this file defines them with Windows'
// values.
#pragma once

#include "Win32Types.h"

#if !defined(_WIN32)

using DEVINST = DWORD;
using PDEVINST = DEVINST*;
using DEVINSTID_A = char*;
using HMACHINE = HANDLE;
using CONFIGRET = DWORD;

constexpr ULONG CM_LOCATE_DEVNODE_NORMAL = 0x00000000u;
constexpr ULONG CM_REENUMERATE_NORMAL = 0x00000000u;

// Results
constexpr CONFIGRET CR_SUCCESS = 0x00000000u;
constexpr CONFIGRET CR_INVALID_POINTER = 0x00000003u;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x00000005u;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0000000Du;
constexpr CONFIGRET CR_FAILURE = 0x00000013u;
constexpr CONFIGRET CR_ACCESS_DENIED = 0x00000033u;

#endif
