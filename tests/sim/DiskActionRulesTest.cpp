// The simulated driver's rules for disk actions: what it carries out on a disk
// in which condition, the sequences of every later action among them, and a
// trigger with one illegal staged action refused as a whole.
#include "sim/DiskActionRules.h"
#include "sim/RaidConfigCodes.h"
#include "sim/RaidConfigStore.h"

#include <gtest/gtest.h>

namespace {

using Sim::DiskActionRules::Allows;
using Sim::DiskActionRules::DiskCondition;
namespace Action = Sim::RaidDiskAction;
namespace Usage = Sim::RaidDiskUsage;
namespace State = Sim::RaidDiskState;

// PRESENT is always set here and the given flags are added to it, so a condition for a missing
// disk has to clear stateFlags afterwards. The other fields keep their defaults.
DiskCondition disk(std::uint32_t usage, std::uint32_t flags = 0) {
    DiskCondition condition;
    condition.stateFlags = State::PRESENT | flags;
    condition.usage = usage;
    return condition;
}

// By default this is a member of a healthy array that carries a volume. Degraded and rebuilding
// are separate inputs, so a case can set one without the other.
DiskCondition member(bool degraded = false, bool rebuilding = false) {
    DiskCondition condition = disk(Usage::ARRAY_MEMBER);
    condition.inArray = true;
    condition.arrayHasVolume = true;
    condition.arrayDegraded = degraded;
    condition.arrayRebuilding = rebuilding;
    return condition;
}

TEST(SimDiskActionRules, WhatTheDriverCarriesOut) {
    DiskCondition locked = disk(Usage::PASS_THROUGH, State::LOCKED);
    DiskCondition failed = disk(Usage::PASS_THROUGH, State::FAILED);
    DiskCondition missing = disk(Usage::PASS_THROUGH);
    // Zero takes away the PRESENT bit that the helper sets.
    missing.stateFlags = 0;
    DiskCondition system = disk(Usage::PASS_THROUGH);
    system.systemDisk = true;
    // The usage alone does not block an erase: a journaling drive may be erased until this second
    // field ties it to a volume.
    DiskCondition journalingOfVolume = disk(Usage::JOURNALING);
    journalingOfVolume.journalingOfVolume = true;
    // The array is rebuilding but not degraded, so the refusal of NORMAL must come from the
    // rebuild. A failed disk outside an array accepts the same action.
    DiskCondition failedMember = member(false, true);
    failedMember.stateFlags |= State::FAILED;
    // The cases are grouped by action and mostly pair an allowed condition with a refused one that
    // differs in one respect. CLAIM, for example, accepts a member of a degraded array and refuses
    // one of a healthy array. SPARE and JOURNALING need the usage AVAILABLE, which is how a
    // claimed disk appears here, so a pass-through disk has to be claimed first. A locked disk
    // refuses CLAIM and ERASE_CONFIG yet accepts LOCATE, while a missing disk refuses LOCATE too.
    // Code 11 stands for a value outside the known actions and must be refused.
    const struct {
        const char* name;
        std::uint32_t action;
        DiskCondition condition;
        bool allowed;
    } cases[] = {
        {"claim a pass-through disk", Action::CLAIM, disk(Usage::PASS_THROUGH), true},
        {"claim a spare for a rebuild", Action::CLAIM, disk(Usage::SPARE), true},
        {"claim a member of a degraded array", Action::CLAIM, member(true), true},
        {"claim a member of a healthy array", Action::CLAIM, member(), false},
        {"claim a locked disk", Action::CLAIM, locked, false},
        {"claim a failed disk", Action::CLAIM, failed, false},
        {"claim a missing disk", Action::CLAIM, missing, false},
        {"claim the system disk", Action::CLAIM, system, false},
        {"claim a journaling drive", Action::CLAIM, disk(Usage::JOURNALING), false},
        {"spare a claimed disk", Action::SPARE, disk(Usage::AVAILABLE), true},
        {"spare a pass-through disk", Action::SPARE, disk(Usage::PASS_THROUGH), false},
        {"journaling a claimed disk", Action::JOURNALING, disk(Usage::AVAILABLE), true},
        {"journaling a pass-through disk", Action::JOURNALING, disk(Usage::PASS_THROUGH), false},
        {"unknown a claimed disk", Action::UNKNOWN, disk(Usage::AVAILABLE), true},
        {"pass-through an erased disk", Action::PASS_THROUGH, disk(Usage::AVAILABLE), true},
        {"pass-through a spare", Action::PASS_THROUGH, disk(Usage::SPARE), false},
        {"erase a spare", Action::ERASE_CONFIG, disk(Usage::SPARE), true},
        {"erase a journaling drive", Action::ERASE_CONFIG, disk(Usage::JOURNALING), true},
        {"erase a volume's journaling drive", Action::ERASE_CONFIG, journalingOfVolume, false},
        {"erase a live volume's member", Action::ERASE_CONFIG, member(), false},
        {"erase a manually offline disk", Action::ERASE_CONFIG, disk(Usage::SPARE, State::MANUAL_OFFLINE),
         false},
        {"erase a locked disk", Action::ERASE_CONFIG, locked, false},
        {"erase an unsupported disk", Action::ERASE_CONFIG, disk(Usage::PASS_THROUGH, 0x10000), true},
        {"online a manually offline disk", Action::ONLINE, disk(Usage::SPARE, State::MANUAL_OFFLINE), true},
        {"online an online disk", Action::ONLINE, disk(Usage::SPARE), false},
        {"offline an online disk", Action::OFFLINE, disk(Usage::PASS_THROUGH), true},
        {"offline an offline disk", Action::OFFLINE, disk(Usage::PASS_THROUGH, State::OFFLINE), false},
        {"normal a failed disk", Action::NORMAL, failed, true},
        {"normal a healthy disk", Action::NORMAL, disk(Usage::PASS_THROUGH), false},
        {"normal a failed member while its array rebuilds", Action::NORMAL, failedMember, false},
        {"fail a healthy disk", Action::FAILED, disk(Usage::PASS_THROUGH), true},
        {"fail a failed disk", Action::FAILED, failed, false},
        {"set SMART", Action::SET_SMART_EVENT, disk(Usage::PASS_THROUGH), true},
        {"set SMART twice", Action::SET_SMART_EVENT, disk(Usage::PASS_THROUGH, State::SMART_EVENT), false},
        {"reset SMART", Action::RESET_SMART_EVENT, disk(Usage::PASS_THROUGH, State::SMART_EVENT), true},
        {"reset SMART without an event", Action::RESET_SMART_EVENT, disk(Usage::PASS_THROUGH), false},
        {"write cache of a claimed disk", Action::DISABLE_WRITE_CACHE, disk(Usage::AVAILABLE), true},
        {"locate a locked disk", Action::LOCATE, locked, true},
        {"locate a missing disk", Action::LOCATE, missing, false},
        {"remove a member", Action::REMOVE, member(), true},
        {"an unknown code", 11, disk(Usage::PASS_THROUGH), false},
    };
    for (const auto& c : cases) {
        // A mismatch does not end the loop, so one run reports each wrong case, and the name tells
        // which one it was.
        EXPECT_EQ(Allows(c.action, c.condition), c.allowed) << c.name;
    }
}

TEST(SimDiskActionRules, ATriggerWithOneIllegalActionChangesNoDisk) {
    Sim::RaidConfigStore store;
    // The same specification is added twice with another serial number. Its defaults give a
    // present pass-through disk, which the checks at the end rely on.
    Sim::RaidDiskSpec record;
    record.serialNumber = "LEGAL";
    store.AddDisk(record);
    record.serialNumber = "ILLEGAL";
    store.AddDisk(record);
    namespace Disk = Sim::RaidGroups::Disk;
    // The legal action is staged on the first disk on purpose. A driver that checked and applied
    // disk by disk would already have changed disk 0 before it met the illegal action on disk 1.
    // The words are written straight into the store, so staging itself is not under test.
    store.DiskWords(0)[Disk::STAGED_ACTION] = Action::SET_SMART_EVENT;
    store.DiskWords(1)[Disk::STAGED_ACTION] = Action::SPARE; // not claimed
    // The trigger is one 32-bit field in little-endian order, with the code in its lowest byte.
    std::vector<std::uint8_t> trigger = {Sim::RaidTrigger::DISK_ACTIONS, 0, 0, 0};
    // The write succeeds even though the actions are refused. The refusal appears in the
    // controller's ERROR_NUM word, so a caller has to read that word after each trigger.
    ASSERT_EQ(
        store.WriteField(Sim::RaidGroups::CONTROLLER, 0, Sim::RaidGroups::CONTROLLER_FIELD_BASE + 9, trigger),
        Sim::RaidStatus::OK);
    EXPECT_EQ(store.ControllerWords()[Sim::RaidGroups::Controller::ERROR_NUM],
              Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
    // The flags must equal PRESENT exactly, which shows that the SMART event of the legal action
    // was not set.
    EXPECT_EQ(store.DiskWords(0)[Disk::STATE_FLAGS], State::PRESENT);
    EXPECT_EQ(store.DiskWords(1)[Disk::USAGE], Usage::PASS_THROUGH);
    // Both staged actions are cleared by the refused trigger, so a later trigger does not meet
    // them again.
    EXPECT_EQ(store.DiskWords(0)[Disk::STAGED_ACTION], 0u);
    EXPECT_EQ(store.DiskWords(1)[Disk::STAGED_ACTION], 0u);
}

} // namespace
