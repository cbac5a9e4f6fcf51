// The disk actions of the C API: each changes the RAID role or state of one
// disk. A Kra* function builds a temporary session (one discovery), runs its
// worker on it and returns the worker's result as a _KRA_Error. A worker finds
// the disk and its controller, applies the action's rules in order (the first
// that fails decides), and runs the change as DiskTransaction steps under the
// controller's device lock.
#pragma once

#include "DiskUnlockInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

#include <cstdint>

_KRA_Error KraDiskClearMetadata(DWORD disk);
// A non-zero array refuses the call with status 3 (also before the library is
// initialised); the worker is not called then.
_KRA_Error KraDiskMarkAsSpare(DWORD disk, DWORD array);
_KRA_Error KraDiskMarkAsJournaling(DWORD disk, DWORD array);
_KRA_Error KraDiskUnmarkAsSpare(DWORD disk);
_KRA_Error KraDiskUnmarkAsJournaling(DWORD disk);
_KRA_Error KraDiskMarkAsNormal(DWORD disk);
_KRA_Error KraDiskResetSmartEvent(DWORD disk);
_KRA_Error KraDiskUnlock(DWORD disk, _ZUL_DiskUnlockInfo* unlockInfo);
// Succeeds without effect after one discovery; both arguments are ignored.
_KRA_Error KraDiskAssignStoragePool(DWORD disk, std::uint8_t storagePool);

// Functions nothing in the library calls.
_KRA_Error KraDiskMarkAsSystem(DWORD disk, std::uint8_t flag);
_KRA_Error KraDiskMarkAsFailed(DWORD disk);
_KRA_Error KraDiskClaim(DWORD disk);
_KRA_Error KraDiskSetSmartEvent(DWORD disk);
_KRA_Error KraDiskMarkAsUnknown(DWORD disk);
_KRA_Error KraDiskMarkAsOffline(DWORD disk);
_KRA_Error KraDiskMarkAsOnline(DWORD disk);

// The workers. Each takes the session the action works on and the disk's
// handle. internalKraDiskClaim serves the volume create and modify,
// internalKraDiskClearMetadata the create's clean-up and the delete of an
// array's last volume, internalKraDiskMarkAsJournaling the write-hole policy.
CConsolidatedError internalKraDiskClearMetadata(Session* session, DWORD disk);
CConsolidatedError internalKraDiskMarkAsSpare(Session* session, DWORD disk);
CConsolidatedError internalKraDiskMarkAsJournaling(Session* session, DWORD disk);
CConsolidatedError internalKraDiskUnmarkAsSpare(Session* session, DWORD disk);
CConsolidatedError internalKraDiskUnmarkAsJournaling(Session* session, DWORD disk);
CConsolidatedError internalKraDiskMarkAsNormal(Session* session, DWORD disk);
CConsolidatedError internalKraDiskResetSmartEvent(Session* session, DWORD disk);
// A null record is refused with status 8 before the disk is looked up. The
// password goes only into the request's own wiped buffer.
CConsolidatedError internalKraDiskUnlock(Session* session, DWORD disk, _ZUL_DiskUnlockInfo* unlockInfo);
CConsolidatedError internalKraDiskMarkAsSystem(Session* session, DWORD disk, std::uint8_t flag);
CConsolidatedError internalKraDiskMarkAsFailed(Session* session, DWORD disk);
CConsolidatedError internalKraDiskClaim(Session* session, DWORD disk);
CConsolidatedError internalKraDiskSetSmartEvent(Session* session, DWORD disk);
CConsolidatedError internalKraDiskMarkAsUnknown(Session* session, DWORD disk);
CConsolidatedError internalKraDiskMarkAsOffline(Session* session, DWORD disk);
// Takes and releases the controller's device lock itself.
CConsolidatedError internalKraDiskMarkAsOnline(Session* session, DWORD disk);
