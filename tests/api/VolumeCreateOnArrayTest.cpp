// Creating a volume in the free space of an array (KraVolumeCreate): the
// array's members become the disk list, nothing is claimed, and the array's
// limits, free space and size parameter are checked first.
#include "VolumeCreateTestMachine.h"

namespace {

namespace Words = Sim::RaidGroups;

// The 1 TB disks of ports 2 and 3 hold a mirror array of 953869 MiB with one
// volume on it.
constexpr std::uint32_t ARRAY_MB = 953869;
constexpr std::uint32_t EXISTING_MB = 400000;

class VolumeCreateOnArrayTest : public VolumeCreateTest {
protected:
    // Each test builds the machine it needs once.
    void build(std::uint32_t existingMB = EXISTING_MB,
               const std::function<void(Sim::SimController&)>& adjust = {}) {
        sata_ = buildSataWithSixDisks(adjust);
        Sim::RaidArraySpec array;
        array.members = {ordinalOfPort(2), ordinalOfPort(3)};
        array.totalMB = ARRAY_MB;
        Sim::RaidVolumeSpec volume;
        volume.array = store().AddArray(array);
        volume.name = "Existing";
        volume.raidLevel = 1;
        volume.numDomains = 2;
        volume.sizeMB = existingMB;
        store().AddVolume(volume);
    }
    Sim::RaidConfigStore& store() { return *sata_.raidConfig; }
    unsigned ordinalOfPort(std::size_t port) { return Sim::MachineBuilder::RaidOrdinalOfPort(sata_, port); }
    DWORD arrayHandle() {
        std::optional<_KRA_VolumeInfo> existing = volumeNamed("Existing");
        return existing ? existing->arrayHandle : 0;
    }
    _ZUL_CreateFromArrayParams onArray(const char* name, std::uint32_t level = Raid1) {
        _ZUL_CreateFromArrayParams params{};
        params.array = arrayHandle();
        std::strncpy(params.volumeName, name, sizeof params.volumeName - 1);
        params.raidLevel = level;
        params.stripSize = StripSize64kB;
        return params;
    }

    Sim::BuiltController sata_;
};

TEST_F(VolumeCreateOnArrayTest, SecondVolumeInTheArraysFreeSpace) {
    build();
    _ZUL_CreateFromArrayParams params = onArray("Second");
    TestSupport::RequestLog log(machine_);
    log.Restart();
    EXPECT_KRA_OK(KraVolumeCreate(params));

    std::optional<_KRA_VolumeInfo> volume = volumeNamed("Second");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->arrayHandle, params.array);
    EXPECT_EQ(volume->kraRaidLevel, Raid1);
    EXPECT_EQ(volume->totalSize, static_cast<std::uint64_t>(ARRAY_MB - EXISTING_MB) << 20);
    _KRA_ArrayInfo array = arrayInfo(params.array);
    EXPECT_EQ(array.numVolumes, 2u);
    EXPECT_EQ(array.freeSize, 0u);

    // No claim, no disk action: the checkboxes, the set-up with the array's
    // ordinal, the parse, the read-back, the second set-up, the create.
    std::vector<std::string> kinds;
    for (const std::string& kind : log.Kinds()) {
        if (kind.rfind("raid.set.", 0) == 0 || kind == "raid.get.group4") {
            kinds.push_back(kind);
        }
    }
    std::vector<std::string> expected(6, "raid.set.field200");
    auto setUp = [&] {
        expected.insert(expected.end(), 6 + 2, "raid.set.field199");
        expected.insert(expected.end(), {"raid.set.field72", "raid.set.field76", "raid.set.group4"});
    };
    setUp();
    expected.insert(expected.end(), {"raid.set.field74", "raid.get.group4"});
    setUp();
    expected.push_back("raid.set.field74");
    expected.insert(expected.end(), 6, "raid.set.field199");
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(log.WritesOf("raid.set.field76"),
              (TestSupport::RequestLog::Writes{{0, 0}, {0, 0}})); // the array's ordinal, twice
    EXPECT_EQ(log.WritesOf("raid.set.field72").at(0).second, 0xFFFFFFFFu);
    // The members are checked in the controller's order.
    TestSupport::RequestLog::Writes checkboxes = log.WritesOf("raid.set.field199");
    EXPECT_EQ(checkboxes[6], (std::pair<std::uint32_t, std::uint32_t>{ordinalOfPort(2), 1}));
    EXPECT_EQ(checkboxes[7], (std::pair<std::uint32_t, std::uint32_t>{ordinalOfPort(3), 1}));
    EXPECT_EQ(store().Triggers(), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(roleOf(diskInfo(FREE_DISKS[2])), (DiskRole{KraDiskStateNormal, KraDiskUsageArrayMember}));
    expectNoViolations();
}

TEST_F(VolumeCreateOnArrayTest, SizeMustBeZero) {
    build();
    _ZUL_CreateFromArrayParams params = onArray("Second");
    params.volumeSizeBytes = 1ull << 30;
    KraResult result = Take(KraVolumeCreate(params));
    EXPECT_EQ(result.status, 6u);
    EXPECT_EQ(result.message, "InValid Size passed");
    EXPECT_TRUE(store().Triggers().empty());
}

TEST_F(VolumeCreateOnArrayTest, ExactlyTwoGibibytesFreeIsNotEnough) {
    build(ARRAY_MB - 2048);
    KraResult result = Take(KraVolumeCreate(onArray("Second")));
    EXPECT_EQ(result.status, 6u);
    EXPECT_EQ(result.message, "Cannot create volume. 2 GB of free space are required on array.");
    EXPECT_TRUE(store().Triggers().empty());
}

TEST_F(VolumeCreateOnArrayTest, OneMebibyteMoreThanTwoGibibytesIsEnough) {
    build(ARRAY_MB - 2049);
    EXPECT_KRA_OK(KraVolumeCreate(onArray("Second")));
    std::optional<_KRA_VolumeInfo> volume = volumeNamed("Second");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->totalSize, 2049ull << 20);
}

TEST_F(VolumeCreateOnArrayTest, RefusalsOfTheArray) {
    build();
    _ZUL_CreateFromArrayParams params = onArray("Second");
    params.array = 0x7777;
    KraResult result = Take(KraVolumeCreate(params));
    EXPECT_EQ(result.status, 3u);
    EXPECT_EQ(result.message, "");

    params = onArray("Second");
    params.raidWriteHole = RwhPolicyInvalid;
    result = Take(KraVolumeCreate(params));
    EXPECT_EQ(result.status, 5u);
    EXPECT_EQ(result.message, "Wrong state for RAID Write hole");

    // The volume already on the array must be in a normal state.
    store().VolumeWords(0)[Words::Volume::STATE] = 2; // degraded
    result = Take(KraVolumeCreate(onArray("Second")));
    EXPECT_EQ(result.status, 18u);
    EXPECT_EQ(result.message,
              "Cannot create volume.Volume existing on the same array must be in normal state.");
    EXPECT_TRUE(store().Triggers().empty());
}

TEST_F(VolumeCreateOnArrayTest, VolumesPerArrayAtTheLimit) {
    build(EXISTING_MB, [](Sim::SimController& model) { model.driverVersion.volumesPerArray = 1; });
    KraResult result = Take(KraVolumeCreate(onArray("Second")));
    EXPECT_EQ(result.status, 21u);
    EXPECT_EQ(result.message, "Exceeds Maximum Volumes Per Array");
    // A policy of 3 replaces the code, the message stays.
    _ZUL_CreateFromArrayParams params = onArray("Second");
    params.raidWriteHole = RwhPolicyInvalid;
    result = Take(KraVolumeCreate(params));
    EXPECT_EQ(result.status, 5u);
    EXPECT_EQ(result.message, "Exceeds Maximum Volumes Per Array\nWrong state for RAID Write hole");
    EXPECT_TRUE(store().Triggers().empty());
}

} // namespace
