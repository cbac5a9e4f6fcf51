// What every controller shares: arrays, volumes and RAID disks read from the
// configuration, the links between them, the disk record of older drivers and
// the failures a population tolerates.
#include "ModelTestMachine.h"

#include "model/HandleManager.h"

namespace {

using Error = CConsolidatedError;
namespace G = Sim::RaidGroups;

// Each test first changes the simulated hardware or its RAID records and then populates a
// controller. The order matters because a controller's lists reflect the records as they stood
// when it was populated.
class ControllerBaseTest : public ModelTest {
protected:
    // A SATA controller without port disks, so every disk comes from its RAID records.
    Sim::BuiltController addEmptySata() {
        // Only the disks are removed from this copy of the model. Its ports stay, so a populated
        // controller still reports six ports but no port disks.
        Sim::SimController model = sataModel();
        for (Sim::SataPort& port : model.ports) {
            port.disk.reset();
        }
        return builder_.AddSataRaidController(model);
    }
    // Look the entry up only after the controller has been added to the current machine, as every
    // test here does.
    static DeviceLocatorEntry* sataEntry() { return entryOfKind(DEVICE_KIND_SATA_RAID); }

    // Returns the ordinal the store gave the disk, which is what a populated Disk must report.
    // Fields other than serial and port keep the defaults of the spec.
    static unsigned addRaidDisk(Sim::RaidConfigStore& store, const std::string& serial, std::uint32_t port) {
        Sim::RaidDiskSpec wanted;
        wanted.serialNumber = serial;
        wanted.port = port;
        return store.AddDisk(wanted);
    }
};

// A configuration without records is a valid state: the lists are empty rather than an error, and
// the configuration check still succeeds.
TEST_F(ControllerBaseTest, EmptyConfigurationGivesEmptyLists) {
    addEmptySata();
    auto controller = populated<AhciController>(sataEntry());
    EXPECT_TRUE(controller->GetArrays().empty());
    EXPECT_TRUE(controller->GetVolumes().empty());
    EXPECT_TRUE(controller->GetDisks().empty());
    EXPECT_EQ(controller->GetPorts().size(), 6u);
    EXPECT_TRUE(Error::IsSuccessful(controller->CheckConfiguration()));
}

TEST_F(ControllerBaseTest, RaidDisksOnNoPortFollowThePortDisks) {
    Sim::BuiltController built = builder_.AddSataRaidController(sataModel());
    // A member of no port, with a serial of twenty characters and no zero byte.
    unsigned ordinal = addRaidDisk(*built.raidConfig, "ABCDEFGHIJKLMNOPQRST", 5);
    auto controller = populated<AhciController>(sataEntry());
    ASSERT_EQ(controller->GetDisks().size(), 5u);
    // The model has four port disks, which take indexes 0 to 3. The disk known only from its RAID
    // record is appended after them.
    const Disk& disk = *controller->GetDisks()[4];
    EXPECT_EQ(disk.GetName(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(disk.GetHandle(),
              HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(disk.GetOrdinal(), ordinal);
    // The port sits in bits 16 to 23 of an address, so port 5 gives 5 << 16 = 0x050000.
    EXPECT_EQ(disk.GetAddress(), 0x050000u);
    // The serial searched for is three characters longer than the twenty stored. It must still
    // find the disk, so characters beyond the record's field may not decide the match.
    EXPECT_EQ(controller->GetDiskBySerialNumber("ABCDEFGHIJKLMNOPQRSTUVW"), &disk);
}

TEST_F(ControllerBaseTest, HostByteOfSataAddressesIsCleared) {
    Sim::BuiltController built = addEmptySata();
    Sim::RaidDiskSpec wanted;
    wanted.serialNumber = "HOSTED";
    // A nonzero host makes the clearing visible: if it were kept, the address would be 0x07030102.
    wanted.host = 7;
    wanted.port = 3;
    wanted.target = 1;
    wanted.lun = 2;
    built.raidConfig->AddDisk(wanted);
    auto controller = populated<AhciController>(sataEntry());
    ASSERT_EQ(controller->GetDisks().size(), 1u);
    // Port 3, target 1 and lun 2 give 3 << 16 | 1 << 8 | 2 = 0x00030102, with the top byte zero.
    EXPECT_EQ(controller->GetDisks()[0]->GetAddress(), 0x00030102u);
}

TEST_F(ControllerBaseTest, OlderDriversDiskRecordIsReadWhenTheFullOneIsRefused) {
    Sim::BuiltController built = addEmptySata();
    addRaidDisk(*built.raidConfig, "OLDER", 1);
    // From here the store refuses the full disk record, so the disk can only be read through the
    // second, shorter request.
    built.raidConfig->SetShortDiskRecord(true);
    auto controller = populated<AhciController>(sataEntry());
    ASSERT_EQ(controller->GetDisks().size(), 1u);
    const Disk& disk = *controller->GetDisks()[0];
    EXPECT_EQ(disk.GetName(), "OLDER");
    EXPECT_EQ(disk.GetRaidDiskGroup()->GetDataTransferLength(), 268u);
    EXPECT_FALSE(disk.GetRaidDiskGroup()->IsVekConnected());
    // One disk costs two requests: the refused full record and the shorter one that succeeds. A
    // higher count would mean the fallback is repeated.
    EXPECT_EQ(machine_.CountOf("raid.get.group3"), 2u);
}

TEST_F(ControllerBaseTest, VolumesPointToTheirArrays) {
    Sim::BuiltController built = addEmptySata();
    Sim::RaidConfigStore& store = *built.raidConfig;
    std::uint32_t port = 0;
    for (const char* serial : {"M0", "M1", "M2"}) {
        addRaidDisk(store, serial, port++);
    }
    Sim::RaidArraySpec first;
    // Members are ordinals of the disks just added: M0 and M1 form array 0, and M2 alone forms
    // array 1.
    first.members = {0, 1};
    Sim::RaidArraySpec second;
    second.members = {2};
    store.AddArray(first);
    store.AddArray(second);
    for (const char* name : {"First", "Second", "Third"}) {
        Sim::RaidVolumeSpec volume;
        volume.name = name;
        // All three volumes start on array 0, so one array is shared by several volumes and the
        // third loses its link only through the changed word below.
        volume.array = 0;
        store.AddVolume(volume);
    }
    // The third volume's record names an array there is not.
    store.BreakWord(G::VOLUME, 2, 0, G::Volume::ARRAY_ORD, 9);
    auto controller = populated<AhciController>(sataEntry());
    // A volume whose array cannot be found is kept in the list. Only its array pointer stays null,
    // so callers must check GetArray() before using it.
    ASSERT_EQ(controller->GetVolumes().size(), 3u);
    ASSERT_EQ(controller->GetArrays().size(), 2u);
    ASSERT_EQ(controller->GetDisks().size(), 3u);
    // The controller owns its arrays. This pointer is borrowed and is compared by identity:
    // volumes must point at the very object in the list, not at an equal copy.
    RaidArray* array = controller->GetArrays()[0].get();
    EXPECT_EQ(controller->GetVolumes()[0]->GetArray(), array);
    EXPECT_EQ(controller->GetVolumes()[1]->GetArray(), array);
    EXPECT_EQ(controller->GetVolumes()[2]->GetArray(), nullptr);
    EXPECT_EQ(controller->GetVolumeByOrdinal(1), controller->GetVolumes()[1].get());
    EXPECT_EQ(controller->GetArrayByOrdinal(1), controller->GetArrays()[1].get());
    // M2 belongs to the second array, which shows that disks are linked by membership and not
    // simply to the first array.
    EXPECT_EQ(controller->GetDisks()[2]->GetArray(), controller->GetArrays()[1].get());
    // The three volumes have handles of their own.
    EXPECT_NE(controller->GetVolumes()[0]->GetHandle(), controller->GetVolumes()[1]->GetHandle());
}

TEST_F(ControllerBaseTest, NamesComeFromTheRecordsAndLinksFromTheOrdinalsRead) {
    // The array name carries the record's ArrayOrdinal (word 11) and the volume
    // name word 5 of its record; the links follow the ordinal an array was read
    // with. The simulated driver makes word 11 equal the ordinal and word 5 zero,
    // so each case sets them apart.
    const struct {
        std::uint32_t arrayOrdinalWord;
        std::uint32_t volumeWord5;
    } cases[] = {{0, 0}, {7, 0}, {0, 12}, {3, 4321}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arrayOrdinalWord << " " << c.volumeWord5);
        startCase();
        Sim::SimMachine machine;
        // Makes this case's machine the current one. It is declared after the machine, so it is
        // destroyed first and never outlives what it refers to.
        Sim::ScopedMachine scoped(machine);
        Sim::SimController model = sataModel();
        for (Sim::SataPort& port : model.ports) {
            port.disk.reset();
        }
        Sim::BuiltController built = Sim::MachineBuilder(machine).AddSataRaidController(model);
        Sim::RaidConfigStore& store = *built.raidConfig;
        addRaidDisk(store, "M0", 0);
        addRaidDisk(store, "M1", 1);
        Sim::RaidArraySpec members;
        members.members = {0, 1};
        Sim::RaidVolumeSpec volume;
        volume.name = "First";
        // The array has to be added first, because the ordinal returned by the store is what ties
        // the volume to it.
        volume.array = store.AddArray(members);
        store.AddVolume(volume);
        // The words are overwritten only after the store has built both records and before the
        // controller reads them. With 7 here the array's name ends in 0007 while its ordinal
        // remains 0.
        store.BreakWord(G::ARRAY, 0, 0, G::Array::ORDINAL, c.arrayOrdinalWord);
        store.BreakWord(G::VOLUME, 0, 0, 5, c.volumeWord5);
        auto controller = populated<AhciController>(sataEntry());
        ASSERT_EQ(controller->GetArrays().size(), 1u);
        ASSERT_EQ(controller->GetVolumes().size(), 1u);
        const RaidArray& array = *controller->GetArrays()[0];
        const RaidVolume& raidVolume = *controller->GetVolumes()[0];
        auto controllerHandle = static_cast<unsigned>(controller->GetHandle());
        char name[64];
        // %4.4u pads with zeros to four digits: controller handle 1 and word 7 give
        // "Array_0001_0007".
        std::snprintf(name, sizeof name, "Array_%4.4u_%4.4u", controllerHandle, c.arrayOrdinalWord);
        EXPECT_EQ(array.GetName(), name);
        // Asking the registry for the same kind and name returns the number already given. Had the
        // array registered under another name, this call would create a new number and the
        // comparison would fail.
        EXPECT_EQ(array.GetHandle(), HandleManager::Instance()->GetHandle(HANDLE_KIND_ARRAY, name));
        // The order is the reverse of the array's: the record's word comes before the controller
        // handle, so word 12 and handle 1 give "Volume_First_0012_0001".
        std::snprintf(name, sizeof name, "Volume_First_%4.4u_%4.4u", c.volumeWord5, controllerHandle);
        EXPECT_EQ(raidVolume.GetName(), name);
        EXPECT_EQ(raidVolume.GetHandle(), HandleManager::Instance()->GetHandle(HANDLE_KIND_VOLUME, name));
        EXPECT_EQ(array.GetOrdinal(), 0u);
        EXPECT_EQ(raidVolume.GetArray(), &array);
        ASSERT_EQ(controller->GetDisks().size(), 2u);
        EXPECT_EQ(controller->GetDisks()[0]->GetArray(), &array);
        EXPECT_EQ(controller->GetDisks()[1]->GetArray(), &array);
    }
}

// A disk that cannot be read is skipped and reading goes on, but the result is that of the last
// disk read. Losing disk 1 is hidden by the success of disk 2, while losing disk 2 fails the whole
// population.
TEST_F(ControllerBaseTest, FailingDiskIsLeftOutAndTheLastResultCounts) {
    const struct {
        unsigned failing; // RAID disk whose reads both fail
        bool success;
    } cases[] = {{1, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        startCase();
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::SimController model = sataModel();
        for (Sim::SataPort& port : model.ports) {
            port.disk.reset();
        }
        Sim::BuiltController built = Sim::MachineBuilder(machine).AddSataRaidController(model);
        std::uint32_t port = 0;
        for (const char* serial : {"D0", "D1", "D2"}) {
            addRaidDisk(*built.raidConfig, serial, port++);
        }
        // Disk n is read by the (n+1)-th request; a refused read is tried again.
        machine.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group3", 7, c.failing + 1));
        // Both attempts have to fail for the disk to be lost. For disk 1 these are requests 2 and
        // 3, since request 1 read disk 0; request 4 then reads disk 2 normally.
        machine.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group3", 7, c.failing + 2));
        Error result;
        auto controller = populate<AhciController>(sataEntry(), result);
        EXPECT_EQ(controller->GetDisks().size(), 2u);
        EXPECT_EQ(Error::IsSuccessful(result), c.success);
        if (!c.success) {
            EXPECT_NE(result.DebugInformationText().find("Could not get raidDiskGroup in Disk::Populate"),
                      std::string::npos);
            // A failed population leaves the controller without an entry, although the two disks
            // that were read are still in its list.
            EXPECT_EQ(controller->GetEntry(), nullptr);
        }
    }
}

// Unlike a disk, a configuration, array or volume record that cannot be read is not skipped: the
// first refusal ends the population with an error.
TEST_F(ControllerBaseTest, ArrayAndVolumeFailuresEndThePopulation) {
    const struct {
        const char* kind;
        // Zero means that no particular code is expected; the case then checks only that there is
        // an error and what its debug text says.
        DWORD code;
        const char* debug;
    } cases[] = {
        {"raid.get.group1", 0, "Could not get cfg group info in Controller::Populate"},
        {"raid.get.group5", 0, "Could not get array group info in RaidArray::Populate"},
        {"raid.get.group2", 0, "Could not get volume group info in RaidVolume::Populate"},
        {"raid.get.group10", Error::IOCTL_ERROR_FAULT, "Could not get device info in RaidVolume::Populate"},
        {"raid.get.group13", 0, "Could not get volume device config info in RaidVolume::Populate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        startCase();
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::Presets::BuildMixedServer(machine);
        // Refuses the first request of the kind. The machine therefore needs an array and a
        // volume, or the later kinds would never be requested and the fault would not be met.
        machine.InjectFault(Sim::Faults::RaidStatusWord(c.kind, 7, 1));
        Error result;
        auto controller = populate<AhciController>(sataEntry(), result);
        EXPECT_TRUE(Error::IsError(result));
        if (c.code != 0) {
            EXPECT_EQ(result.GetErrorCode(), c.code);
        }
        EXPECT_NE(result.DebugInformationText().find(c.debug), std::string::npos)
            << result.DebugInformationText();
        EXPECT_EQ(controller->GetEntry(), nullptr);
    }
}

TEST_F(ControllerBaseTest, SettersRefuseWhatTheyCannotTake) {
    addEmptySata();
    auto controller = populated<AhciController>(sataEntry());
    Error driver = controller->SetRaidDriverVersion(nullptr);
    EXPECT_EQ(driver.GetErrorCode(), Error::GENERAL_ERROR_NULL_PARAMETER);
    EXPECT_EQ(driver.ErrorMessageText(), "Invalid parameter passed in to Controller::SetRaidDriverVersion");
    EXPECT_EQ(controller->SetRaidOromVersion(nullptr).ErrorMessageText(),
              "Invalid parameter passed in to Controller::SetRaidOromVersion");
    Disk disk;
    EXPECT_EQ(disk.setArrayPtr(nullptr).ErrorMessageText(),
              "Invalid parameter passed in to Disk::setArrayPtr");
    RaidVolume volume;
    EXPECT_EQ(volume.setArrayPtr(nullptr).ErrorMessageText(),
              "Invalid parameter passed in to RaidVolume::setArrayPtr");
    Disk other;
    // Only this disk is given an address, so the two records describe different places and must
    // not be merged.
    other.SetAddress(0x10000);
    Error merge = disk.MergeRaidData(other);
    EXPECT_EQ(merge.GetErrorCode(), Error::GENERAL_ERROR_INVALID_VALUE);
    // The refused merge is reported by its code alone, whereas the null pointer errors above also
    // carry a message.
    EXPECT_FALSE(merge.HasErrorMessage());
}

} // namespace
