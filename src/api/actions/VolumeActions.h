// The C API's actions on one existing RAID volume: mark a failed volume as
// normal, delete, rename, rebuild onto a disk, initialise, verify (repairing
// when repair is 1), cancel a verification, and set the cache policy or the
// RAID-write-hole policy. Each function builds a temporary session, runs its
// worker on it and returns the worker's result; a refusal is a type-4 error of
// family 0xA001 whose low 16 bits are the status.
#pragma once

#include "VolumePolicies.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraVolumeMarkAsNormal(DWORD volumeHandle);
_KRA_Error KraVolumeDelete(DWORD volumeHandle);
_KRA_Error KraVolumeRename(DWORD volumeHandle, const char* newName);
_KRA_Error KraVolumeRebuild(DWORD volumeHandle, DWORD diskHandle);
_KRA_Error KraVolumeInitialize(DWORD volumeHandle);
_KRA_Error KraVolumeVerify(DWORD volumeHandle, std::uint32_t repair);
_KRA_Error KraVolumeCancelVerify(DWORD volumeHandle);
_KRA_Error KraVolumeSetCachePolicy(DWORD volumeHandle, _ZUL_VolumeCachePolicy policy);
_KRA_Error KraVolumeSetRwhPolicy(DWORD volumeHandle, DWORD journalingDriveHandle, _ZUL_RwhPolicy policy);

// A failed volume (state 3) only.
CConsolidatedError internalKraVolumeMarkAsNormal(Session* session, DWORD volumeHandle);
// Refuses a system volume. After the delete the system is discovered again; when
// the delete emptied the array, its present former members are cleared of their
// RAID metadata on that new session, and a journaling drive of the volume is
// unmarked by a separate C API call.
CConsolidatedError internalKraVolumeDelete(Session* session, DWORD volumeHandle);
// Writes the name (field 834) without a trigger; the name must be valid and
// carried by no volume, the volume itself included.
CConsolidatedError internalKraVolumeRename(Session* session, DWORD volumeHandle, const char* newName);
// Claims the disk, then marks it as spare when it belongs to no array, or
// checks that its array rebuilds. A disk of another array, one too small, of
// another disk type or domain is refused before anything is sent, and so is a
// volume none of whose members is on its controller.
CConsolidatedError internalKraVolumeRebuild(Session* session, DWORD volumeHandle, DWORD diskHandle);
// A normal volume that is not initialised.
CConsolidatedError internalKraVolumeInitialize(Session* session, DWORD volumeHandle);
CConsolidatedError internalKraVolumeVerify(Session* session, DWORD volumeHandle, bool repair);
// A volume whose verification runs (state 6 or 7).
CConsolidatedError internalKraVolumeCancelVerify(Session* session, DWORD volumeHandle);
CConsolidatedError internalKraVolumeSetCachePolicy(Session* session, DWORD volumeHandle,
                                                   _ZUL_VolumeCachePolicy policy);
// Switching away from the journaling drive unmarks the old drive by a separate
// C API call.
CConsolidatedError internalKraVolumeSetRwhPolicy(Session* session, DWORD volumeHandle,
                                                 DWORD journalingDriveHandle, _ZUL_RwhPolicy policy);
