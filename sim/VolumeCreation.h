// The driver's side of creating a volume. The library stages the new volume in
// the configuration: member checkboxes on the disks, a journaling-drive
// checkbox, the source disk's ordinal (DiskIndex) and the array's ordinal
// (ArrayIndex) in the controller record, and the new-volume record (name,
// size, strip, level code, domains, member count, write-hole policy code).
// The parse trigger checks that staging and offers the largest size in the
// new-volume record; a create trigger checks it again and adds the volume (and,
// from disks, its array). A refusal is an ErrorNum and changes nothing.
#pragma once

#include "RaidConfigStore.h"

#include <cstdint>

namespace Sim::VolumeCreation {

// ErrorNum values of a refused creation.
namespace Refusal {
constexpr std::uint32_t VOLUME_TABLE_FULL = 2, NAME_TOO_SHORT = 5, NAME_NOT_UNIQUE = 7, NO_MEMBERS = 8,
                        TOO_FEW_MEMBERS = 9, TOO_MANY_MEMBERS = 10, NOT_ENOUGH_SPACE = 14,
                        DISK_TOO_SMALL = 17, UNSPECIFIED = 29, DISK_NOT_FOUND = 34, ILLEGAL_DISK = 36,
                        STRIP_SIZE_INVALID = 37, ARRAY_NOT_NORMAL = 40, RAID_LEVEL_INVALID = 41;
}

// Members of a level at the most (RAID 0 and RAID 5).
constexpr unsigned MAX_MEMBERS = 8;
// No disk or array named in DiskIndex or ArrayIndex.
constexpr std::uint32_t NO_INDEX = 0xFFFFFFFF;

// Trigger 4: the largest size in MiB the staging allows goes into the
// new-volume record's SizeInMB. Returns the ErrorNum.
std::uint32_t Parse(RaidConfigStore& store);
// Triggers 5 and 6 (6 keeps the source disk's data; it must be a member): the
// volume of the staged record with SizeInMB as its size (0: the largest).
std::uint32_t Create(RaidConfigStore& store, bool keepSourceData);

} // namespace Sim::VolumeCreation
