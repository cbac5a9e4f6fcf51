// The volume actions on the mixed server: the rules that look across its
// controllers (a disk of the NVMe controller, a name carried on another
// controller, a controller with NVMe disks) and a rebuild onto its spare.
#include "VolumeActionServer.h"

namespace {

using namespace VolumeActionServer;

// Every test gets a newly built server, since the fixture's constructor builds it on machine_.
// server_ stays at hand so that a test can fail a disk directly in the simulator's RAID
// configuration.
class VolumeActionsOnServerTest : public ApiTest {
protected:
    VolumeActionsOnServerTest() : server_(Sim::Presets::BuildMixedServer(machine_)) {}
    Sim::Presets::MixedServer server_;
};

TEST_F(VolumeActionsOnServerTest, ARebuildOntoADiskOfAnotherControllerIsRefusedWithStatus38) {
    // The member has to fail before the first picture, so that both pictures show the degraded
    // mirror and differ only by what the action does.
    FailMirrorMember(server_);
    Picture before = PictureNow();
    // Taken after the first picture, so that its discovery requests are not counted as the
    // rebuild's.
    std::size_t sent = machine_.Log().size();
    KraResult result = Take(KraVolumeRebuild(before.volumeHandles[Sim::Presets::SERVER_MIRROR_VOLUME],
                                             before.diskHandles[NVME_MEMBER]));
    // The code keeps status 38; the C API's map shows it as status 16.
    EXPECT_EQ(result.errorCode, 0xA0010026u);
    EXPECT_EQ(result.status, 16u);
    EXPECT_EQ(result.message, "The selected drive is connected to a different controller. Cannot be used for "
                              "rebuilding volume.");
    // Copied before the closing picture adds requests of its own.
    std::vector<Sim::LoggedRequest> log = machine_.Log();
    for (std::size_t i = sent; i < log.size(); ++i) {
        // rfind with position 0 returns 0 only for a kind that begins with "raid.set.", so the
        // refusal must come before any configuration write.
        EXPECT_NE(log[i].kind.rfind("raid.set.", 0), 0u) << log[i].kind;
    }
    // Equality covers volumes and disks but not handles.
    EXPECT_EQ(PictureNow(), before);
}

TEST_F(VolumeActionsOnServerTest, TheSpareIsClaimedAndTheDegradedSystemMirrorRebuildsOntoIt) {
    FailMirrorMember(server_);
    Picture before = PictureNow();
    DWORD mirror = before.volumeHandles[Sim::Presets::SERVER_MIRROR_VOLUME];
    EXPECT_KRA_OK(KraVolumeRebuild(mirror, before.diskHandles[SPARE]));
    Picture after = PictureNow();
    EXPECT_EQ(std::get<0>(after.volumes[Sim::Presets::SERVER_MIRROR_VOLUME]), KraVolumeStateRebuilding);
    EXPECT_EQ(after.disks[SPARE],
              std::make_tuple(std::uint32_t{KraDiskUsageArrayMember}, std::uint32_t{KraDiskStateNormal},
                              std::string("QS2400A0001,QH1000B0003")));
    // A disk without an array has array handle 0, which PictureNow never gives members, so its
    // list is empty.
    EXPECT_EQ(std::get<2>(after.disks[MIRROR_MEMBER]), "");
    EXPECT_EQ(after.volumes[Sim::Presets::SERVER_STRIPE_VOLUME],
              before.volumes[Sim::Presets::SERVER_STRIPE_VOLUME]);
    expectNoViolations();
}

TEST_F(VolumeActionsOnServerTest, TheWriteHolePolicyIsRefusedOnAControllerWithAnNvmeDisk) {
    Picture before = PictureNow();
    KraResult result = Take(KraVolumeSetRwhPolicy(before.volumeHandles[Sim::Presets::SERVER_STRIPE_VOLUME], 0,
                                                  RwhPolicyDistributed));
    // Family 0xA001 in the high half, status 2 in the low 16 bits.
    EXPECT_EQ(result.errorCode, 0xA0010002u);
    EXPECT_EQ(result.message, "Cannot set RAID Write hole policy for NVMe Controller.");
    EXPECT_EQ(PictureNow(), before);
}

TEST_F(VolumeActionsOnServerTest, ANameCarriedOnAnotherControllerIsTaken) {
    Picture before = PictureNow();
    KraResult result = Take(KraVolumeRename(before.volumeHandles[Sim::Presets::SERVER_MIRROR_VOLUME],
                                            Sim::Presets::SERVER_STRIPE_VOLUME));
    EXPECT_EQ(result.errorCode, 0xA0010005u);
    EXPECT_EQ(result.message, "Volume with the same name already exists");
    // Volumes are keyed by name, so a rename that went through would merge two entries into one
    // and break the equality.
    EXPECT_EQ(PictureNow(), before);
}

} // namespace
