// The RAID-write-hole policy of a volume through the C API: the refusals, the
// journaling drive marked, its checkbox set after every checkbox is cleared,
// field 853 and the transaction, the old journaling drive unmarked by a call of
// its own, and the device released on every early exit.
#include "VolumeActionTestMachine.h"

#include <functional>

namespace {

namespace G = Sim::RaidGroups;

constexpr char JD_CHECKBOX[] = "raid.set.field200";

class VolumeRwhPolicyTest : public MirrorAndStripeTest {};

TEST_F(VolumeRwhPolicyTest, TheJournalingDrivePolicyMarksTheDriveAndChecksItsBox) {
    // The disk on port 4 belongs to neither volume; the mirror uses ports 0 and 1.
    DWORD drive = diskHandle(4);
    startRecording();
    KraResult result = Take(KraVolumeSetRwhPolicy(mirrorHandle_, drive, RwhPolicyJournalingDrive));
    EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << result.debug;
    // Every checkbox cleared, then the drive's set.
    std::vector<Write> boxes;
    // The order is part of the check. The chosen drive's box is written twice, first 0 with all
    // the others and then 1; clearing after setting would leave no drive checked.
    for (unsigned disk = 0; disk < 6; ++disk) {
        boxes.push_back({JD_CHECKBOX, disk, 0});
    }
    boxes.push_back({JD_CHECKBOX, ordinalOfPort(4), 1});
    EXPECT_EQ(writesOf(JD_CHECKBOX), boxes);
    EXPECT_EQ(writesOf(PARAMETER_WRITE), (std::vector<Write>{{PARAMETER_WRITE, mirror_, 2}}));
    // The action is staged for both volumes of the controller: the mirror carries the change and
    // the stripe gets 0, so the shared transaction leaves it alone.
    EXPECT_EQ(writesOf(VOLUME_ACTION),
              (std::vector<Write>{{VOLUME_ACTION, mirror_, 18}, {VOLUME_ACTION, stripe_, 0}}));

    _KRA_VolumeInfo after = volumeNamed(MIRROR);
    EXPECT_EQ(after.zulRwhMode, KraRwhModeJournalingDrive);
    // The handle taken before the change still names the same drive in a session opened after it.
    EXPECT_EQ(after.journalingDriveHandle, drive);
    EXPECT_EQ(diskOnPort(4).kraDiskUsage, KraDiskUsageJournaling);
    expectNoViolations();
}

TEST_F(VolumeRwhPolicyTest, SwitchingFromTheJournalingDriveToDistributedUnmarksTheOldDrive) {
    DWORD drive = diskHandle(4);
    // Asserted, not just expected: without a journaling drive in place the switch below would have
    // no old drive to unmark.
    ASSERT_TRUE(Take(KraVolumeSetRwhPolicy(mirrorHandle_, drive, RwhPolicyJournalingDrive)).Succeeded());
    startRecording();
    // The distributed policy needs no drive, so the handle is 0; the old drive is found from the
    // volume and not passed by the caller.
    EXPECT_KRA_OK(KraVolumeSetRwhPolicy(mirrorHandle_, 0, RwhPolicyDistributed));
    // The switch's discovery and the unmarking call's own.
    EXPECT_EQ(discoveries(), 2u);
    _KRA_VolumeInfo after = volumeNamed(MIRROR);
    EXPECT_EQ(after.zulRwhMode, KraRwhModeDistributed);
    EXPECT_EQ(after.journalingDriveHandle, 0u);
    EXPECT_EQ(diskOnPort(4).kraDiskUsage, KraDiskUsagePassThru);
}

TEST_F(VolumeRwhPolicyTest, TheRefusalsLeaveThePolicyAndReleaseTheDevice) {
    struct Case {
        const char* name;
        // Ports run from 0 to 5, so 6 stands for no drive and becomes handle 0 at the call.
        DWORD drivePort; // 6: none
        std::uint32_t policy;
        std::function<void()> setUp;
        std::uint32_t errorCode;
        const char* message;
    };
    // The second row relies on the mirror starting with the policy off and on the row before it
    // leaving it so; only then is asking for off a request for the current policy.
    const Case cases[] = {
        {"an invalid policy", 6, RwhPolicyInvalid, [] {}, StatusCode(28), "Invalid Policy passed in"},
        {"the current policy", 6, RwhPolicyOff, [] {}, StatusCode(18),
         "There was no need to switch rwh policy - it was same as previous."},
        {"a failed volume", 6, RwhPolicyDistributed,
         [this] { mirrorWord(G::Volume::STATE) = Sim::RaidVolumeState::FAILED; }, StatusCode(18), ""},
        {"a drive of another sector size", 4, RwhPolicyJournalingDrive,
         [this] { store().DiskWords(ordinalOfPort(4))[G::Disk::BLOCK_SIZE] = 4096; }, StatusCode(14),
         "Selected drives have different logical sector size. Cannot mark as Journaling Disk."},
        {"the journaling drive policy without a drive", 6, RwhPolicyJournalingDrive, [] {}, StatusCode(14),
         "Trying to set JournalingDrive policy on volume, but journaling drive argument is null."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run before the handle lookup and the recording, so the altered state or block size is in
        // place when the call reads it and is not recorded as a write.
        c.setUp();
        DWORD drive = c.drivePort < 6 ? diskHandle(c.drivePort) : 0;
        startRecording();
        KraResult result =
            Take(KraVolumeSetRwhPolicy(mirrorHandle_, drive, static_cast<_ZUL_RwhPolicy>(c.policy)));
        EXPECT_EQ(result.errorCode, c.errorCode) << std::hex << result.errorCode << " " << result.message;
        EXPECT_EQ(result.message, c.message);
        // Looks at the volume action alone, the write that would carry a new policy to the mirror.
        EXPECT_EQ(writesOf(VOLUME_ACTION), std::vector<Write>{});
        // Both words are put back after every row, whichever one was changed, so that neither the
        // cache policy call below nor the next row meets a failed mirror or a 4096-byte disk.
        mirrorWord(G::Volume::STATE) = Sim::RaidVolumeState::NORMAL;
        store().DiskWords(ordinalOfPort(4))[G::Disk::BLOCK_SIZE] = 512;
        // A following action on the controller proceeds: the device event was signalled.
        EXPECT_KRA_OK(KraVolumeSetCachePolicy(stripeHandle_, VolumeCachePolicyOff));
    }
    // Checked once after all the rows: no refusal, nor any of the cache policy calls in between,
    // has moved the mirror from off.
    EXPECT_EQ(volumeNamed(MIRROR).zulRwhMode, KraRwhModeOff);
}

} // namespace
