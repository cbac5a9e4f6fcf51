// The driver's side of changing an existing volume through the new-volume
// record: growing its array by the checked disks (parse 7, execute 8) and
// migrating it to another level, strip size or size (parse 9, execute 10).
//
// The volume is the one on the array of the controller record's ArrayIndex
// whose name the record carries. A parse trigger checks the record against the
// volume, its array and the checked disks and answers with the driver's
// ErrorNum; on success it writes the size the change would give into the
// record's SizeInMB and changes nothing else. An execute trigger checks the
// same, then adds the checked disks to the array and starts the migration: as
// the driver's metadata does, the volume record describes the layout being
// built (level, domains, strip size, members) and reads as migrating, its
// progress moving on each time its record is read, until the new size stands
// and the volume is normal again.
#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

class RaidConfigStore;

// The ErrorNums of the refusals of a change.
namespace ModifyErrorNum {
constexpr std::uint32_t NO_MEMBERS_SELECTED = 8, TOO_FEW_MEMBERS = 9, TOO_MANY_MEMBERS = 10,
                        NEEDS_THREE_MEMBERS = 11, NOT_ENOUGH_SPACE = 14, DISK_TOO_SMALL = 17,
                        VOLUME_NOT_FOUND = 18, NOT_IMPLEMENTED = 19, ALREADY_MIGRATING = 30,
                        ILLEGAL_DISK = 36, STRIP_SIZE_INVALID = 37, DISK_FAILURE = 38, ARRAY_NOT_NORMAL = 40,
                        LEVEL_INVALID = 41;
}

class VolumeModification {
public:
    // Hundredths of a percent a migration moves on per read of the volume's
    // record; 0 holds migrations where they are.
    static constexpr std::uint32_t DEFAULT_PROGRESS_STEP = 2500;
    static constexpr std::uint32_t COMPLETE = 10000;

    void SetProgressStep(std::uint32_t hundredths) { step_ = hundredths; }

    // One of the four triggers; returns the ErrorNum of its outcome.
    std::uint32_t Trigger(RaidConfigStore& store, std::uint32_t code) const;
    // Called before the volume's record is served: a migration moves on.
    void OnVolumeRead(RaidConfigStore& store, std::uint32_t volume) const;

private:
    struct Plan;
    static std::uint32_t check(RaidConfigStore& store, bool expandArray, Plan& plan);
    static std::uint32_t checkAdded(const RaidConfigStore& store, const std::vector<std::uint32_t>& volume,
                                    std::uint64_t smallestMemberBytes, std::vector<unsigned>& added);
    static std::vector<std::uint32_t> diskRecord(const RaidConfigStore& store, unsigned disk);

    std::uint32_t step_ = DEFAULT_PROGRESS_STEP;
};

} // namespace Sim
