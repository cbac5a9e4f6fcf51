// The RAID volumes of a session: their handles and one _KRA_VolumeInfo each.
// The volume filler is also where the C API judges a volume's level and state,
// and it keeps the volume names of the session unique (VolumeNameRepair.h).
#pragma once

#include "KraVolumeInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetVolumeHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetVolumeInfo(DWORD sessionId, DWORD volumeHandle, _KRA_VolumeInfo* info);

CConsolidatedError internalKraGetVolumeHandles(Session* session, DWORD* handleList, DWORD* handleCount);
// The controller of the volume (getControllerOfVolume), then getVolumeByHandle.
CConsolidatedError internalKraGetVolumeInfo(Session* session, DWORD volumeHandle, _KRA_VolumeInfo* info);
// The first volume in session order with the handle; none: 0xA0000006 "couldn't get volume".
CConsolidatedError getVolumeByHandle(Session* session, const Controller& controller, DWORD volumeHandle,
                                     _KRA_VolumeInfo* info);
// A volume without its volume or device configuration record gets only its
// handles; the name check runs in any case and its result is returned.
CConsolidatedError fillVolumeInfo(Session* session, const Controller& controller, const RaidVolume& volume,
                                  _KRA_VolumeInfo* info);
// The volume state of the record's state code and flags; a normal non-redundant
// volume with a failed member is reported as such.
std::uint32_t mapVolumeState(Session* session, const Controller& controller, const RaidVolume& volume,
                             const _KRA_VolumeInfo* info);
// All members of the volume's array share one SCSI host byte (never on an NVMe controller).
std::uint32_t isBootableVolume(Session* session, const Controller& controller, const _KRA_VolumeInfo* info);

// A level migration is refused for an array that holds a RAID 1 volume
// (0xA001000E "Migration is not supported") and for a handle no volume's array has.
CConsolidatedError internalKraCheckArrayForSupportedMigration(Session* session, DWORD arrayHandle);
