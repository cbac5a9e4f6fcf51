// Rebuilding a volume through the C API: the size, reference, host and type
// rules and the two refusals of disks the volume cannot take, each before
// anything is sent; the claim, the re-read of the disk and the spare or the
// rebuilding check; the volume and the disks as a new session shows them.
#include "VolumeActionTestMachine.h"

#include <functional>

namespace {

namespace G = Sim::RaidGroups;
namespace VS = Sim::RaidVolumeState;

constexpr char TOO_SMALL[] =
    "The selected drive is too small for rebuild this volume. Cannot be used for rebuilding.";
constexpr char OTHER_ARRAY[] = "The selected drive belongs to another array. Cannot be used for rebuilding.";

class VolumeRebuildTest : public MirrorAndStripeTest {
protected:
    // Fails the mirror member on port 1 directly in the store and leaves the one on port 0
    // working. No API call is involved, so the handles the fixture already holds stay in use.
    void degradeMirror() { store().FailMemberDisk(ordinalOfPort(1)); }
};

struct RefusalCase {
    const char* name;
    // Runs before the disk handle is looked up and before recording starts, so the changes it
    // makes to the store are not among the writes compared later.
    std::function<void()> setUp;
    bool stripe; // the stripe is rebuilt, else the mirror
    std::size_t port;
    std::uint32_t errorCode;
    std::uint32_t status;
    const char* message;
};

TEST_F(VolumeRebuildTest, EachRuleRefusesBeforeAnythingIsSent) {
    // All cases share one machine and rely on the reset at the end of the loop. The first and
    // sixth rows both ask for a rebuild of the healthy mirror: the disk on port 4 gets the text
    // "Volume is healthy.", while the mirror's own member on port 0 gets the same status 18 with
    // an empty message.
    const RefusalCase cases[] = {
        {"a healthy volume", [] {}, false, 4, StatusCode(18), 18, "Volume is healthy."},
        {"a disk too small", [this] { degradeMirror(); }, false, 5, StatusCode(37), 37, TOO_SMALL},
        {"a member of another array", [this] { degradeMirror(); }, false, 2, StatusCode(18), 18, OTHER_ARRAY},
        {"a degraded RAID 0", [this] { store().VolumeWords(stripe_)[G::Volume::STATE] = VS::DEGRADED; }, true,
         4, StatusCode(14), 14, "Cannot rebuild the volume. Rebuild is not supported for this RAID level."},
        {"another logical sector size",
         [this] {
             degradeMirror();
             store().DiskWords(ordinalOfPort(4))[G::Disk::BLOCK_SIZE] = 4096;
         },
         false, 4, StatusCode(14), 14,
         "The selected drives have different logical sector size. Cannot be used for "
         "rebuilding."},
        {"a member of a healthy volume that is no pass-through disk", [] {}, false, 0, StatusCode(18), 18,
         ""},
        {"no member on the controller",
         [this] {
             // Both members, the failed one and the working one, lose their array ordinal. With
             // only one of them broken, the other would still be found as a member of the array
             // and this refusal would not be reached.
             degradeMirror();
             for (std::size_t port : {0u, 1u}) {
                 store().BreakWord(G::DISK, ordinalOfPort(port), 0, G::Disk::ARRAY_ORD, 0xFFFFFFFF);
             }
         },
         false, 4, StatusCode(15), 15,
         "No member disk of the volume's array was found. Cannot rebuild the volume."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        DWORD disk = diskHandle(c.port);
        startRecording();
        KraResult result = Take(KraVolumeRebuild(c.stripe ? stripeHandle_ : mirrorHandle_, disk));
        EXPECT_EQ(result.errorCode, c.errorCode) << std::hex << result.errorCode << " " << result.message;
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        // The whole list of writes must be empty, so a refusal that came after a claim had been
        // staged would fail here even with the right code and message.
        EXPECT_EQ(writes(), std::vector<Write>{});
        // Back to the healthy pair of volumes for the next case.
        store().ClearBrokenWords();
        // The reset undoes what any row may have changed, whichever row just ran: the failed flag,
        // the 4096-byte block size and the states of the volumes and the array. A new row that
        // alters another word must restore it here too. The loop variable hides the disk handle of
        // the same name above.
        for (unsigned disk = 0; disk < store().DiskCount(); ++disk) {
            store().DiskWords(disk)[G::Disk::STATE_FLAGS] &= ~Sim::RaidDiskState::FAILED;
            store().DiskWords(disk)[G::Disk::BLOCK_SIZE] = 512;
        }
        store().VolumeWords(mirror_)[G::Volume::STATE] = VS::NORMAL;
        store().VolumeWords(stripe_)[G::Volume::STATE] = VS::NORMAL;
        store().ArrayWords(0)[G::Array::STATE] = Sim::RaidArrayState::NORMAL;
    }
}

TEST_F(VolumeRebuildTest, AnUnknownDiskIsAnInvalidHandleWithoutTexts) {
    // The mirror is healthy here, yet the result is 3 and not the 18 a healthy volume gives, so
    // the unknown disk is noticed before the volume's state is judged.
    KraResult result = Take(KraVolumeRebuild(mirrorHandle_, 0x7FFF0000));
    EXPECT_EQ(result.errorCode, StatusCode(3));
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.debug, "");
}

TEST_F(VolumeRebuildTest, APassThroughDiskIsClaimedAndMarkedAsSpareAndTheVolumeRebuildsOntoIt) {
    degradeMirror();
    DWORD disk = diskHandle(4);
    // Taken before the rebuild, to show afterwards that the new disk joined the same array and not
    // a new one.
    DWORD array = volumeNamed(MIRROR).arrayHandle;
    startRecording();
    KraResult result = Take(KraVolumeRebuild(mirrorHandle_, disk));
    EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << result.debug;
    // Both actions go to the disk on port 4 and their order counts: the claim has to come first,
    // then the mark as spare.
    EXPECT_EQ(diskActions(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{ordinalOfPort(4), 1},
                                                                                   {ordinalOfPort(4), 5}}));
    // Each disk action is staged on all six RAID disks and triggered.
    EXPECT_EQ(writesOf(DISK_ACTION).size(), 12u);
    // One trigger follows each of the two disk actions; they are not gathered into a single
    // transaction.
    EXPECT_EQ(writesOf(TRIGGER), (std::vector<Write>{{TRIGGER, 0, 2}, {TRIGGER, 0, 2}}));
    EXPECT_EQ(discoveries(), 1u);

    _KRA_VolumeInfo after = volumeNamed(MIRROR);
    EXPECT_EQ(after.zulState, KraVolumeStateRebuilding);
    _KRA_EndDeviceInfo spare = diskOnPort(4);
    EXPECT_EQ(spare.arrayHandle, array);
    EXPECT_EQ(spare.kraDiskUsage, KraDiskUsageArrayMember);
    // The failed disk has left the array, so its array handle is 0 once the new disk has taken its
    // place.
    EXPECT_EQ(diskOnPort(1).arrayHandle, 0u);
    // The rebuild ends with the reads of the volume.
    std::uint32_t state = KraVolumeStateRebuilding;
    // Each look reads the volume afresh and so moves the simulated rebuild on. The limit of eight
    // makes a rebuild that never ends fail the check below instead of looping for ever.
    for (int look = 0; look < 8 && state == KraVolumeStateRebuilding; ++look) {
        state = volumeNamed(MIRROR).zulState;
    }
    EXPECT_EQ(state, KraVolumeStateNormal);
    EXPECT_EQ(volumeNamed(STRIPE).zulState, KraVolumeStateNormal);
    expectNoViolations();
}

TEST_F(VolumeRebuildTest, TheDriverRefusesToClaimTheFailedMemberBack) {
    degradeMirror();
    // Port 1 holds the very disk that was just failed. It belongs to no other array, so the rules
    // let it through and the error comes from the driver's answer to the claim.
    DWORD disk = diskHandle(1);
    KraResult result = Take(KraVolumeRebuild(mirrorHandle_, disk));
    EXPECT_EQ(result.errorCode, 0xA0060024u);
    EXPECT_NE(result.debug.find("Unable to Claim device for rebuild volume"), std::string::npos)
        << result.debug;
    EXPECT_EQ(volumeNamed(MIRROR).zulState, KraVolumeStateDegraded);
}

TEST_F(VolumeRebuildTest, AClaimedMemberWhoseArrayDoesNotRebuildFails) {
    degradeMirror();
    // Port 0 holds the mirror's working member. With the mirror degraded the healthy refusal no
    // longer applies and the claim goes through, but claiming a disk the array already uses starts
    // no rebuild, which the last check reports.
    DWORD disk = diskHandle(0);
    KraResult result = Take(KraVolumeRebuild(mirrorHandle_, disk));
    EXPECT_EQ(result.errorCode, StatusCode(15));
    EXPECT_EQ(result.message, "Array not rebuilding with the given disk");
}

TEST_F(VolumeRebuildTest, AFailedClaimOrSpareCarriesItsDebugLine) {
    // The number says which disk change the driver refuses: the first is the claim, the second the
    // spare mark.
    const std::pair<unsigned, const char*> cases[] = {
        {1, "Unable to Claim device for rebuild volume"},
        {2, "Could not mark the disk as spare"},
    };
    // Degraded once for both cases. The refused claim comes first because it leaves the disk on
    // port 4 free for the second case, whose claim succeeds.
    degradeMirror();
    for (const auto& [trigger, debug] : cases) {
        DWORD disk = diskHandle(4);
        // The driver refuses the trigger-th disk change from now on.
        for (unsigned before = 1; before < trigger; ++before) {
            store().ScriptErrorNum(Sim::RaidCfgStatus::NONE);
        }
        store().ScriptErrorNum(Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
        KraResult result = Take(KraVolumeRebuild(mirrorHandle_, disk));
        EXPECT_EQ(result.errorCode, 0xA0060024u);
        EXPECT_NE(result.debug.find(debug), std::string::npos) << result.debug;
    }
}

} // namespace
