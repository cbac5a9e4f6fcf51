// The volume query keeps the volume names of a session unique: the later of
// two volumes of one name is renamed in the driver, once, and the session then
// shows the new name while the objects other calls are using stay valid.
#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraVolumeQueries.h"
#include "sim/ManagementDriver.h"

#include <set>
#include <thread>

namespace {

constexpr char NAME_WRITE[] = "raid.set.field834";

std::multiset<std::string> namesOf(DWORD session, const std::vector<DWORD>& volumes) {
    std::multiset<std::string> names;
    for (DWORD volume : volumes) {
        _KRA_VolumeInfo info{};
        EXPECT_KRA_OK(KraGetVolumeInfo(session, volume, &info));
        names.insert(info.volumeName);
    }
    return names;
}

TEST_F(ApiTest, TheLaterOfTwoVolumesOfOneNameIsRenamedOnceAcrossControllers) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_, {true});
    DWORD session = openSession();
    std::vector<DWORD> volumes = handlesOf(&KraGetVolumeHandles, session);
    ASSERT_EQ(volumes.size(), 2u);

    // The call that notices returns the record it filled before the new name was written.
    _KRA_VolumeInfo first{};
    EXPECT_KRA_OK(KraGetVolumeInfo(session, volumes[0], &first));
    EXPECT_STREQ(first.volumeName, Sim::Presets::SERVER_MIRROR_VOLUME);
    EXPECT_EQ(machine_.CountOf(NAME_WRITE), 1u);
    std::string renamed = std::string(Sim::Presets::SERVER_MIRROR_VOLUME) + "_";
    std::multiset<std::string> driverNames = {server.sata.raidConfig->VolumeName(0),
                                              server.nvme.raidConfig->VolumeName(0)};
    EXPECT_EQ(driverNames, (std::multiset<std::string>{Sim::Presets::SERVER_MIRROR_VOLUME, renamed}));

    // The session shows the new name, under the handle of the new name; no
    // later call renames again.
    std::vector<DWORD> after = handlesOf(&KraGetVolumeHandles, session);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(namesOf(session, after),
              (std::multiset<std::string>{Sim::Presets::SERVER_MIRROR_VOLUME, renamed}));
    EXPECT_EQ(namesOf(session, after),
              (std::multiset<std::string>{Sim::Presets::SERVER_MIRROR_VOLUME, renamed}));
    EXPECT_EQ(machine_.CountOf(NAME_WRITE), 1u);
    expectNoViolations();
}

TEST_F(ApiTest, AFailedRenameIsTheQueryResultWithItsDebugLine) {
    Sim::Presets::BuildMixedServer(machine_, {true});
    DWORD session = openSession();
    std::vector<DWORD> volumes = handlesOf(&KraGetVolumeHandles, session);
    machine_.InjectFault(Sim::Fault{NAME_WRITE, 0, ERROR_GEN_FAILURE, nullptr});
    _KRA_VolumeInfo info{};
    _KRA_Error error = KraGetVolumeInfo(session, volumes[0], &info);
    EXPECT_NE(error.errorType, 0u);
    EXPECT_NE(
        ApiTestSupport::narrow(error.debugInformation).find("Unable to set volume action for setSerialNo"),
        std::string::npos);
    CleanupKraError(&error);
}

// Two volumes named Data on one SATA controller whose driver predates the
// middleware, so that a population does not ask the middleware for controllers.
Sim::SimController legacyControllerWithTwoDataVolumes(Sim::MachineBuilder& builder) {
    Sim::SimController model = Sim::Presets::SataWorkstationController();
    model.ports[4].disk.reset();
    model.ports[3].disk = model.ports[2].disk;
    Sim::AtaIdentify::SetText(model.ports[3].disk->identify, 10, 10, "QH1000B0005");
    Sim::AtaIdentify::UpdateChecksum(model.ports[3].disk->identify);
    for (Sim::SataPort& port : model.ports) {
        if (port.disk) {
            port.disk->raidRecord = true;
        }
    }
    model.driverVersion.major = 7;
    model.driverVersion.minor = 0;
    Sim::BuiltController sata = builder.AddSataRaidController(model);
    for (std::size_t first : {std::size_t{0}, std::size_t{2}}) {
        Sim::RaidArraySpec array;
        array.members = {Sim::MachineBuilder::RaidOrdinalOfPort(sata, first),
                         Sim::MachineBuilder::RaidOrdinalOfPort(sata, first + 1)};
        Sim::RaidVolumeSpec volume;
        volume.name = "Data";
        volume.raidLevel = 1;
        volume.numDomains = 2;
        volume.array = sata.raidConfig->AddArray(array);
        sata.raidConfig->AddVolume(volume);
    }
    return model;
}

TEST_F(ApiTest, ACallWalkingTheSessionWhileItIsRepairedGoesOnWithTheObjectsItHad) {
    Sim::MachineBuilder builder(machine_);
    legacyControllerWithTwoDataVolumes(builder);
    DWORD session = openSession();
    std::vector<DWORD> disks = handlesOf(&KraGetEndDeviceHandles, session);
    std::vector<DWORD> volumes = handlesOf(&KraGetVolumeHandles, session);
    ASSERT_EQ(volumes.size(), 2u);
    _KRA_EndDeviceInfo before{};
    EXPECT_KRA_OK(KraGetEndDeviceInfo(session, disks[1], &before));

    // The end-device query is held inside the middleware lookup, after it has
    // read the disk's records, while another call repairs the names.
    std::shared_ptr<Sim::Latch> latch = machine_.HoldRequests(
        Sim::ManagementKind::ControllerInfo,
        static_cast<unsigned>(machine_.CountOf(Sim::ManagementKind::ControllerInfo)) + 1);
    _KRA_EndDeviceInfo during{};
    _KRA_Error held{};
    std::thread reader([&] { held = KraGetEndDeviceInfo(session, disks[1], &during); });
    ASSERT_TRUE(latch->WaitUntilHeld());

    _KRA_VolumeInfo repaired{};
    EXPECT_KRA_OK(KraGetVolumeInfo(session, volumes[0], &repaired));
    EXPECT_EQ(machine_.CountOf(NAME_WRITE), 1u);
    latch->Release();
    reader.join();
    EXPECT_KRA_OK(held);
    EXPECT_EQ(std::string(during.serialNo), std::string(before.serialNo));
    EXPECT_EQ(during.arrayHandle, before.arrayHandle);
    EXPECT_EQ(during.kraDiskUsage, before.kraDiskUsage);

    EXPECT_EQ(namesOf(session, handlesOf(&KraGetVolumeHandles, session)),
              (std::multiset<std::string>{"Data", "Data_"}));
    EXPECT_EQ(machine_.CountOf(NAME_WRITE), 1u);
    expectNoViolations();
}

} // namespace
