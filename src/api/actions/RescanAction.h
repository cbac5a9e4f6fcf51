// Re-enumerates the machine's device tree from its root, under the named
// semaphore that marks a rescan in progress machine-wide. The device table is
// not rebuilt.
#pragma once

#include "errors/KraError.h"

// Its existence marks a rescan in progress; nobody waits on it.
inline constexpr char RESCAN_SEMAPHORE_NAME[] = "ORFA_RAID_RESCAN_ACTION_SEMAPHORE";

_KRA_Error KraRescan();

// A rescan while another holds the semaphore fails at once as busy
// (0xA0010009); the semaphore's handle is closed exactly once on every path.
CConsolidatedError internalKraRescan();
