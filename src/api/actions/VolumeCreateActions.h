// Creating RAID volumes through the C API: from a list of disks (optionally
// keeping the data of a source disk, which becomes a member) or in the free
// space of an existing array. Both functions build a temporary session (one
// discovery), check their parameters and call the shared worker, which
// validates the request, prepares the disks (claim, write cache off,
// journaling drive, checkboxes), stages the new-volume record, fires the parse
// trigger, reads back the largest size, stages the record again with the final
// size and fires the create trigger. A failure from the parse step on gives
// the claimed disks back to pass-through use.
#pragma once

#include "VolumeCreateParams.h"

#include "errors/KraError.h"
#include "model/Session.h"

#include <cstdint>

// On failure 0xFFFFFFFF is stored as the new volume's handle; on success the
// handle of the first volume of the first disk's controller whose name is the
// requested one, in a session populated afresh (left unchanged when none has it).
// A write-hole policy of 3 is refused with status 5, also before the library is
// initialised.
_KRA_Error KraVolumeCreateFromDisks(_ZUL_CreateFromDisksParams params, DWORD* volumeHandle);
// The members are the array's disks; the size must be 0 (the largest possible)
// and the array needs more than 2 GiB of free space.
_KRA_Error KraVolumeCreate(_ZUL_CreateFromArrayParams params);

// The worker of both. source and journalingDrive are disk handles (0: none),
// array an array handle (0: a create from disks); raidLevel and stripSize are
// the C API's bit values; sizeInBytes 0 asks for the largest possible volume.
CConsolidatedError internalKraVolumeCreate(Session* session, const DWORD* disks, DWORD diskCount,
                                           DWORD source, DWORD array, const char* volumeName,
                                           std::uint32_t raidLevel, std::uint32_t stripSize,
                                           std::uint64_t sizeInBytes, std::uint32_t rwhPolicy,
                                           DWORD journalingDrive);
