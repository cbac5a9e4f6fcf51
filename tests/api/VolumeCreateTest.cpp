// Creating volumes through the C API on a simulated SATA controller: the
// volume a discovery shows afterwards, the size rule of the parse step's
// answer, the steps of the request sequence and the driver's refusals.
#include "VolumeCreateTestMachine.h"

namespace {

class VolumeCreateFlowTest : public VolumeCreateTest {
protected:
    void SetUp() override {
        VolumeCreateTest::SetUp();
        sata_ = buildSataWithSixDisks();
    }
    Sim::RaidConfigStore& store() { return *sata_.raidConfig; }

    Sim::BuiltController sata_;
};

TEST_F(VolumeCreateFlowTest, MirrorFromTwoFreeDisks) {
    std::vector<DWORD> disks = diskHandles({FREE_DISKS[0], FREE_DISKS[1]});
    Created created = create(fromDisks(disks, "Mirror", Raid1));
    ASSERT_TRUE(created.result.Succeeded()) << std::hex << created.result.errorCode << " "
                                            << created.result.message << " / " << created.result.debug;
    std::optional<_KRA_VolumeInfo> volume = volumeNamed("Mirror");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(created.handle, volume->volumeHandle);
    EXPECT_EQ(volume->kraRaidLevel, Raid1);
    expectNoViolations();
}

} // namespace
