// The RAID driver's side of the volume actions: what a volume-actions trigger
// does to each volume with a staged action (delete, normal, initialise, verify,
// cancel verify, cache and write-hole policy), the rebuilds the disk actions
// start, and the long changes that move on as the volume's record is read.
//
// A refused action changes nothing and leaves its ErrorNum. Long changes are
// accepted at once (the pending counters fall as for any change); the volume
// then shows its running state and its progress (device configuration word 26,
// hundredths of a percent), which moves on by PROGRESS_STEP each time the
// volume record is read, and returns to normal at 100 %.
//
// The driver does not rebuild by itself when a member fails: a disk marked as
// spare while an array is degraded is rebuilt onto.
#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

class RaidConfigStore;

// Volume state codes of the volume record (word 25).
namespace RaidVolumeState {
constexpr std::uint32_t NORMAL = 0, UNINITIALIZED = 1, DEGRADED = 2, FAILED = 3, INITIALIZING = 5,
                        REBUILDING = 6, VERIFYING = 7, VERIFYING_AND_FIXING = 10;
}
// Array state words (array record word 5).
namespace RaidArrayState {
constexpr std::uint32_t NORMAL = 0, DEGRADED = 1, REBUILDING = 2;
}
// The volume record's initialisation word: 1 while the volume is not initialised.
namespace RaidInitState {
constexpr std::uint32_t INITIALIZED = 0, UNINITIALIZED = 1;
}
// Refusals of the volume rules (ErrorNum).
namespace RaidCfgStatus {
constexpr std::uint32_t ARRAY_NOT_NORMAL = 40, UNSPECIFIED = 29, ARRAY_REBUILDING = 39;
}

class VolumeActionRules {
public:
    static constexpr std::uint32_t PROGRESS_STEP = 2500;
    static constexpr std::uint32_t PROGRESS_DONE = 10000;
    // The parameter written to field 853 before a verify that repairs.
    static constexpr std::uint32_t VERIFY_REPAIR = 1;
    // The parameter of a write-back cache policy; 0 turns the cache off.
    static constexpr std::uint32_t CACHE_WRITE_BACK = 0x101;

    // Carries out the staged actions of every volume; the ErrorNum of the first
    // refusal (volume not found when nothing was staged), else NONE.
    static std::uint32_t ApplyVolumeActions(RaidConfigStore& store);
    // The disk action that starts a rebuild: a spare marked while an array of
    // the controller is degraded and the disk is large enough takes the failed
    // member's place. True when the action was carried out here.
    static bool TakeDiskAction(RaidConfigStore& store, unsigned disk, std::uint32_t action);
    // Moves a long change of the volume on: called after its record was read.
    static void VolumeRecordRead(RaidConfigStore& store, unsigned volume);
    // A member disk fails: it is marked failed, the volumes of its array are
    // degraded (failed when not redundant or already degraded), a running
    // verification or initialisation stops.
    static void FailMemberDisk(RaidConfigStore& store, unsigned disk);
    // The driver's check of a name written to field 834: printable, no
    // backslash, not empty, no leading blank and no other volume's name.
    static std::uint32_t CheckName(const RaidConfigStore& store, unsigned volume,
                                   const std::vector<std::uint8_t>& name);

private:
    static std::uint32_t applyOne(RaidConfigStore& store, unsigned volume, std::uint32_t action,
                                  std::uint32_t parameter, bool& deleted);
    static bool runningLongChange(const RaidConfigStore& store, unsigned volume);
    static void startRebuild(RaidConfigStore& store, unsigned array);
    static void deleteVolume(RaidConfigStore& store, unsigned volume);
};

} // namespace Sim
