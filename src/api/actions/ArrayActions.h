// Switching the write cache of an array's volumes at the operating system's
// disk level: each volume's physical drive gets the new setting with
// IOCTL_DISK_SET_CACHE_INFORMATION.
#pragma once

#include "errors/KraError.h"
#include "model/Session.h"

// A nonzero enable switches the cache on.
_KRA_Error KraArraySetWriteCacheState(DWORD arrayHandle, DWORD enable);

// Volumes handled before a failing one keep their new setting. Only the drive's
// write-cache setting changes: its cache record is read first and written back
// with WriteCacheEnabled alone changed.
CConsolidatedError internalKraArraySetWriteCacheState(Session* session, DWORD arrayHandle, DWORD enable);
