// The pieces that volume create, modify and rename share: the volume-name rule,
// the member and journaling-drive checkboxes of a disk, and the set-up of the
// new-volume record that a parse or execute trigger reads.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <cstdint>

// Status 5 with "Volume Name is empty", "Volume Name cannot start with space"
// or "Volume Name contains invalid characters" (a character below 0x20, above
// 0x7E, or a backslash). A null name counts as empty. The length rule belongs
// to the new-volume record's setter.
CConsolidatedError validateVolumeName(const char* name);

// Writes the disk's MemberCheckbox (field 199) or JdCheckbox (field 200) with
// value (0 or 1) to the device. The disk is the first of the session with the
// handle: none gives status 3 "Invalid disk handle", a disk without RAID
// ordinal status 43 "Disk isn't LOZ disk"; a failed write adds "unable to set
// checkbox".
CConsolidatedError setDiskCheckbox(Session* session, DWORD diskHandle, HANDLE device, BYTE value);
CConsolidatedError setDiskJdCheckbox(Session* session, DWORD diskHandle, HANDLE device, BYTE value);

// Stages a new volume on the controller: clears the member checkbox of every
// RAID disk of the controller, checks the given disks, writes the source disk's
// ordinal (0xFFFFFFFF without source) and the array's ordinal (0xFFFFFFFF
// without array), then the whole new-volume record: name, size in MiB, strip
// size in KiB, the level's driver code and domain count from the RAID level
// table, the member count and the write-hole policy code (5 off, 3 distributed,
// 4 journaling drive). Every request goes to the device, which the caller holds
// locked. The first failure ends it with its debug text.
CConsolidatedError setUpCreateModifyParams(Session* session, const DWORD* disks, DWORD diskCount,
                                           DWORD sourceDisk, DWORD arrayHandle, const char* volumeName,
                                           std::uint32_t raidLevel, std::uint64_t sizeInBytes,
                                           std::uint32_t stripSize, const Controller& controller,
                                           HANDLE device, std::uint32_t rwhPolicy);

// The new-volume record's write-hole policy code of a _ZUL_RwhPolicy value.
DWORD RwhPolicyCodeOf(std::uint32_t rwhPolicy);
