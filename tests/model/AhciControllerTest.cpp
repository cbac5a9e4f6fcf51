// The AHCI controller: ports by the Ports Implemented register, port disks by
// the device map, names from the identify data, the PCI identity, the failures
// that end a population and those that do not, and the consistency check.
#include "ModelTestMachine.h"

#include "model/AhciDisk.h"
#include "model/AhciPort.h"
#include "model/CDictionarySingleton.h"
#include "model/HandleManager.h"
#include "sim/DictionaryDriver.h"
#include "sim/MiniportDriver.h"

#include <cstdio>

namespace {

using Error = CConsolidatedError;
namespace Kinds = Sim::MiniportKinds;

// Fixture that puts SATA RAID controllers into the simulated machine and finds their entries in
// the device table. The controller has to be added before its entry is looked up; the number of
// that entry then goes into the expected port and controller names.
class AhciControllerTest : public ModelTest {
protected:
    Sim::BuiltController addSata(Sim::SimController model = sataModel()) {
        return builder_.AddSataRaidController(model);
    }
    static DeviceLocatorEntry* sataEntry(int nth = 0) { return entryOfKind(DEVICE_KIND_SATA_RAID, nth); }

    // The port is padded to four digits and followed by the number of the device entry, so port 3
    // on entry 0 gives Port_0003_0. Handles are looked up by this text, which therefore has to
    // match the model's name exactly.
    static std::string portName(unsigned port, const DeviceLocatorEntry* entry) {
        char name[64];
        std::snprintf(name, sizeof name, "Port_%4.4u_%d", port, Model::DeviceEntryNumber(entry));
        return name;
    }
};

TEST_F(AhciControllerTest, PortsFollowThePortsImplementedRegister) {
    // Each set bit of the register is one port, and an address holds the port number above its low
    // 16 bits. 0x2D has bits 0, 2, 3 and 5 set, hence 0x000000, 0x020000, 0x030000 and 0x050000.
    // 0x00018001 has bits 0, 15 and 16 set; bit 16 lies past the ports looked at, so the last one
    // is port 15 at 0x0F0000.
    const struct {
        std::uint32_t implemented;
        std::vector<DWORD> addresses;
    } cases[] = {{0x2D, {0x000000, 0x020000, 0x030000, 0x050000}},
                 {0, {}},
                 // Only the first 16 ports are looked at.
                 {0x00018001, {0x000000, 0x0F0000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.implemented);
        startCase();
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        model.SetPortsImplemented(c.implemented);
        for (Sim::SataPort& port : model.ports) {
            port.disk.reset();
        }
        Sim::MachineBuilder(machine).AddSataRaidController(model);
        auto controller = populated<AhciController>(sataEntry());
        std::vector<DWORD> addresses;
        for (const auto& port : controller->GetPorts()) {
            addresses.push_back(port->GetAddress());
            EXPECT_EQ(port->GetHandle(),
                      HandleManager::Instance()->GetHandle(
                          HANDLE_KIND_PORT, portName(port->GetAddress() >> 16, sataEntry()).c_str()));
        }
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_TRUE(controller->GetDisks().empty());
        // The base population ran.
        ASSERT_NE(controller->GetConfigGroup(), nullptr);
        EXPECT_EQ(controller->GetEntry(), sataEntry());
    }
}

TEST_F(AhciControllerTest, PortDisksMergeWithTheirRaidRecords) {
    Sim::BuiltController built = addSata();
    auto controller = populated<AhciController>(sataEntry());
    // One disk per port with a device, each with the record of its port.
    EXPECT_EQ(addressesOf(*controller), (std::vector<DWORD>{0x000000, 0x010000, 0x020000, 0x040000}));
    EXPECT_EQ(namesOf(*controller),
              (std::vector<std::string>{"QS2400A0001         ", "QS2400A0002         ",
                                        "QH1000B0003         ", "QH1000B0004         "}));
    for (std::size_t index = 0; index < controller->GetDisks().size(); ++index) {
        const Disk& disk = *controller->GetDisks()[index];
        SCOPED_TRACE(index);
        ASSERT_TRUE(disk.HasRaidRecord());
        EXPECT_EQ(disk.GetOrdinal(), index);
        EXPECT_EQ(disk.GetOwner(), controller.get());
        auto* ahci = dynamic_cast<const AhciDisk*>(&disk);
        ASSERT_NE(ahci, nullptr);
        EXPECT_NE(ahci->GetDiskSpeed(), nullptr);
    }
    EXPECT_EQ(controller->GetDiskBySerialNumber("QH1000B0003         "), controller->GetDisks()[2].get());
    EXPECT_EQ(controller->GetDiskByOrdinal(3), controller->GetDisks()[3].get());
    EXPECT_EQ(controller->GetDiskByOrdinal(4), nullptr);
    EXPECT_TRUE(Error::IsSuccessful(controller->CheckConfiguration()));
    char name[32];
    std::snprintf(name, sizeof name, "SATA-%d", Model::DeviceEntryNumber(sataEntry()));
    EXPECT_EQ(controller->GetHandle(), HandleManager::Instance()->GetHandle(HANDLE_KIND_CONTROLLER, name));
    expectNoViolations();
}

TEST_F(AhciControllerTest, ControllerFactsComeFromItsRequests) {
    Sim::BuiltController built = addSata();
    auto controller = populated<AhciController>(sataEntry());
    const Sim::SimController& model = *built.model;
    // The arguments of PciWord are byte offsets in the PCI configuration header: 0 is the vendor,
    // 2 the device, 8 the revision, 10 the class, 44 and 46 the vendor and id of the subsystem.
    // Comparing with the model keeps the test valid when the preset changes.
    EXPECT_EQ(controller->GetPciVendorId()->GetValue(), model.PciWord(0));
    EXPECT_EQ(controller->GetPciDeviceId()->GetValue(), model.PciWord(2));
    EXPECT_EQ(controller->GetPciHardwareRevId()->GetValue(), model.PciWord(8));
    EXPECT_EQ(controller->GetPciSubClassCode()->GetValue(), model.PciWord(10));
    EXPECT_EQ(controller->GetPciSubVendorId()->GetValue(), model.PciWord(44));
    EXPECT_EQ(controller->GetPciSubSystemId()->GetValue(), model.PciWord(46));
    ASSERT_NE(controller->GetRaidDriverVersion(), nullptr);
    auto body = model.driverVersion.Bytes();
    EXPECT_TRUE(std::equal(body.begin(), body.end(), controller->GetRaidDriverVersion()->begin()));
    ASSERT_NE(controller->GetRaidOromVersion(), nullptr);
    // The preset's dictionary says preboot driver type 1.
    EXPECT_EQ(controller->GetPrebootDriverType(), 1u);
}

// A missing option ROM version is no failure. The driver version is read all the same, and callers
// must expect a null pointer for the option ROM.
TEST_F(AhciControllerTest, MissingOptionRomLeavesItsVersionUnset) {
    Sim::SimController model = sataModel();
    model.optionRomVersion.reset();
    addSata(model);
    auto controller = populated<AhciController>(sataEntry());
    EXPECT_NE(controller->GetRaidDriverVersion(), nullptr);
    EXPECT_EQ(controller->GetRaidOromVersion(), nullptr);
}

// A Win32 error from a port request costs the port some of its facts but not its place in the
// list, so all six ports remain. The last argument of a fault is the number of the failing request
// of that kind: 2 stands for port 1 and 1 for port 0.
TEST_F(AhciControllerTest, PortRequestsFailingWithWin32ErrorsKeepThePort) {
    addSata();
    // The device map of port 1 (the second port asked) and the speed of port 0.
    machine_.InjectFault(Sim::Faults::Win32Error(Kinds::PORT_MAP, ERROR_NOT_READY, 2));
    machine_.InjectFault(Sim::Faults::Win32Error(Kinds::SPEED, ERROR_NOT_READY, 1));
    auto controller = populated<AhciController>(sataEntry());
    ASSERT_EQ(controller->GetPorts().size(), 6u);
    auto& port0 = static_cast<const AhciPort&>(*controller->GetPorts()[0]);
    auto& port1 = static_cast<const AhciPort&>(*controller->GetPorts()[1]);
    EXPECT_NE(port0.GetPortDeviceMap(), nullptr);
    EXPECT_EQ(port0.GetPortSpeed(), nullptr);
    EXPECT_EQ(port1.GetPortDeviceMap(), nullptr);
    // No speed fault was set for port 1; its speed is missing because its device map is. The
    // capabilities do not depend on the map and are there.
    EXPECT_EQ(port1.GetPortSpeed(), nullptr);
    EXPECT_NE(port1.GetPortCapabilities(), nullptr);
    // Without device map no port disk: the disk of port 1 is there by its RAID
    // record only, after the port disks.
    EXPECT_EQ(addressesOf(*controller), (std::vector<DWORD>{0x000000, 0x020000, 0x040000, 0x010000}));
    EXPECT_EQ(controller->GetDisks()[3]->GetName(), "QS2400A0002");
}

// A reply with a wrong header length is not a Win32 error and is not tolerated. The third device
// map request belongs to port 2, so ports 0 and 1 are complete when the population stops.
TEST_F(AhciControllerTest, OtherPortFailuresFailTheController) {
    addSata();
    machine_.InjectFault(Sim::Faults::HeaderLength(Kinds::PORT_MAP, 12, 3));
    Error result;
    auto controller = populate<AhciController>(sataEntry(), result);
    EXPECT_EQ(result.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_NE(result.DebugInformationText().find("Could not get portDeviceMap info in AhciPort::Populate"),
              std::string::npos);
    // The ports before the failing one stay until the controller is destroyed.
    EXPECT_EQ(controller->GetPorts().size(), 2u);
    EXPECT_EQ(controller->GetEntry(), nullptr);
}

TEST_F(AhciControllerTest, BlankSerialNumbersNameDisksByPortAndTarget) {
    Sim::SimController model = sataModel();
    model.ports[3].disk = model.ports[2].disk;
    Sim::AtaIdentify::SetText(model.ports[3].disk->identify, Sim::AtaIdentify::WORD_SERIAL, 10, "");
    model.ports[3].disk->raidRecord = false;
    // A serial of twenty characters is kept whole.
    Sim::AtaIdentify::SetText(model.ports[0].disk->identify, Sim::AtaIdentify::WORD_SERIAL, 10,
                              "ABCDEFGHIJKLMNOPQRST");
    addSata(model);
    auto controller = populated<AhciController>(sataEntry());
    std::vector<std::string> names = namesOf(*controller);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(names[3], "ATAPI30");
    EXPECT_EQ(controller->GetDisks()[3]->GetHandle(),
              HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, "ATAPI30"));
    EXPECT_FALSE(controller->GetDisks()[3]->HasRaidRecord());
}

TEST_F(AhciControllerTest, FailingPortDiskEndsThePortDisks) {
    addSata();
    // The identify data of the third port disk cannot be read.
    machine_.InjectFault(Sim::Faults::Win32Error(Kinds::IDENTIFY, ERROR_NOT_READY, 3));
    auto controller = populated<AhciController>(sataEntry());
    // Two port disks; the RAID disks of ports 2 and 4 follow them.
    EXPECT_EQ(addressesOf(*controller), (std::vector<DWORD>{0x000000, 0x010000, 0x020000, 0x040000}));
    // The addresses are the same as without the fault, so the type has to tell the two sources
    // apart: the disk at index 1 came from its port, the one at index 2 from its RAID record.
    EXPECT_NE(dynamic_cast<const AhciDisk*>(controller->GetDisks()[1].get()), nullptr);
    EXPECT_EQ(dynamic_cast<const AhciDisk*>(controller->GetDisks()[2].get()), nullptr);
    // Ports 0 and 1 were read and port 2 failed; the disk on port 4 was not asked.
    EXPECT_EQ(machine_.CountOf(Kinds::IDENTIFY), 3u);
}

TEST_F(AhciControllerTest, RefusedPopulations) {
    // Nothing to check before a population read the configuration.
    EXPECT_EQ(AhciController().CheckConfiguration().GetErrorCode(), Error::GENERAL_ERROR_INVALID_STATE);
    addSata();
    auto controller = populated<AhciController>(sataEntry());
    // A controller can be populated once. The second call is refused even though the first
    // succeeded and the entry is the same, so reading the state again takes a new object.
    Error again = controller->Populate(sataEntry(), 0);
    EXPECT_EQ(again.GetErrorCode(), Error::GENERAL_ERROR_INVALID_STATE);
    EXPECT_EQ(again.ErrorMessageText(), "Duplicate calls to AhciController::Populate");

    machine_.InjectFault(Sim::Faults::Busy(Kinds::AHCI_INFO));
    Error busy;
    // This needs a new object, because the one above would be refused as a duplicate whatever the
    // driver answers.
    populate<AhciController>(sataEntry(), busy);
    EXPECT_TRUE(Error::IsBusy(busy));
    EXPECT_EQ(busy.ErrorMessageText(), "Driver busy in Ahci Controller Populate");
    EXPECT_NE(busy.DebugInformationText().find("Could not get AHCI info in AhciController::Populate"),
              std::string::npos);
}

TEST_F(AhciControllerTest, ArraysAndVolumesOfTheServer) {
    Sim::Presets::BuildMixedServer(machine_);
    auto controller = populated<AhciController>(sataEntry());
    ASSERT_EQ(controller->GetArrays().size(), 1u);
    ASSERT_EQ(controller->GetVolumes().size(), 1u);
    RaidArray* array = controller->GetArrays()[0].get();
    EXPECT_EQ(controller->GetVolumes()[0]->GetArray(), array);
    EXPECT_EQ(controller->GetVolumes()[0]->GetVolumeName(), Sim::Presets::SERVER_MIRROR_VOLUME);
    EXPECT_EQ(controller->GetDisks()[0]->GetArray(), array);
    EXPECT_EQ(controller->GetDisks()[1]->GetArray(), array);
    EXPECT_EQ(controller->GetDisks()[2]->GetArray(), nullptr);
    char name[64];
    std::snprintf(name, sizeof name, "Array_%4.4u_0000", static_cast<unsigned>(controller->GetHandle()));
    EXPECT_EQ(array->GetName(), name);
    std::snprintf(name, sizeof name, "Volume_SataMirror_0000_%4.4u",
                  static_cast<unsigned>(controller->GetHandle()));
    EXPECT_EQ(controller->GetVolumes()[0]->GetName(), name);
    EXPECT_TRUE(Error::IsSuccessful(controller->CheckConfiguration()));
}

// Lets a test take objects out of a populated controller.
class TrimmableAhciController : public AhciController {
public:
    // Both methods need a populated controller with something in the list, since pop_back on an
    // empty list is undefined. The configuration group read by Populate stays as it was, and that
    // makes its counts differ from the lists.
    void DropLastArray() { arrays.pop_back(); }
    void DropLastVolume() { volumes.pop_back(); }
};

TEST_F(AhciControllerTest, ConsistencyCheckReportsTheFirstMismatch) {
    enum class Change { DropArray, DropVolume, LoseRaidDisk, MissingMember, ArrayWithoutVolume };
    const struct {
        Change change;
        const char* message;
    } cases[] = {{Change::DropArray, "Array mismatch"},
                 {Change::DropVolume, "volume mismatch"},
                 {Change::LoseRaidDisk, "disk count mismatch"},
                 {Change::MissingMember, ""},
                 {Change::ArrayWithoutVolume, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        startCase();
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
        Sim::RaidConfigStore& store = *server.sata.raidConfig;
        if (c.change == Change::LoseRaidDisk) {
            // Both reads of the last RAID disk fail: it is left out.
            machine.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group3", 7, 8));
            machine.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group3", 7, 9));
        } else if (c.change == Change::MissingMember) {
            // The array says three members; two disks are in it.
            store.BreakWord(Sim::RaidGroups::ARRAY, 0, 0, Sim::RaidGroups::Array::NUM_DISKS, 3);
        } else if (c.change == Change::ArrayWithoutVolume) {
            Sim::RaidArraySpec second;
            second.members = {Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 4)};
            store.AddArray(second);
        }
        TrimmableAhciController controller;
        Error populated = controller.Populate(entryOfKind(DEVICE_KIND_SATA_RAID), 0);
        if (c.change == Change::LoseRaidDisk) {
            EXPECT_TRUE(Error::IsError(populated));
        } else {
            ASSERT_TRUE(Error::IsSuccessful(populated)) << populated.DebugInformationText();
        }
        if (c.change == Change::DropArray) {
            controller.DropLastArray();
        } else if (c.change == Change::DropVolume) {
            controller.DropLastVolume();
        }
        Error checked = controller.CheckConfiguration();
        EXPECT_EQ(checked.GetErrorType(), Error::ERROR_TYPE_CODE);
        EXPECT_EQ(checked.GetErrorCode(), Error::ZUL_ERROR_INVALID_STATE);
        EXPECT_EQ(checked.ErrorMessageText(), c.message);
        EXPECT_EQ(checked.HasErrorMessage(), *c.message != 0);
    }
}

TEST_F(AhciControllerTest, DictionaryCacheIsFilledOnceForTwoControllers) {
    addSata();
    Sim::BuiltController second = addSata(sataModel("\\Device\\RaidPort1"));
    // Building the device table reads the dictionaries on its own; count from here.
    DeviceLocator::Enumerate();
    machine_.ClearLog();
    populated<AhciController>(sataEntry(0));
    std::size_t fields = machine_.CountOf(Sim::DictionaryKind::RaidFields);
    EXPECT_GE(fields, 1u);
    // The second population takes the supported and fields replies from the cache, so those two
    // counts stay where they were. Values belong to one controller, so a values request goes to
    // each of the two.
    populated<AhciController>(sataEntry(1));
    EXPECT_EQ(machine_.CountOf(Sim::DictionaryKind::RaidSupported), 1u);
    EXPECT_EQ(machine_.CountOf(Sim::DictionaryKind::RaidFields), fields);
    std::vector<Sim::LoggedRequest> values = machine_.LogOf(Sim::DictionaryKind::RaidValues);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].path, second.path);
    EXPECT_EQ(machine_.CountOf(Sim::DictionaryKind::MiniportSupported), 0u);

    // After finalisation the next population fills the cache again.
    CDictionarySingleton::Finalize();
    populated<AhciController>(sataEntry(1));
    EXPECT_EQ(machine_.CountOf(Sim::DictionaryKind::RaidSupported), 2u);
}

TEST_F(AhciControllerTest, FailedDictionaryFillIsRepeatedByTheNextPopulation) {
    addSata();
    // The lookup builds the device table, which sends dictionary requests itself. It has to come
    // before the counting, or the fault would hit one of those requests.
    DeviceLocatorEntry* entry = sataEntry();
    // The first fields request of the model's cache fails (the device table sent some before).
    auto call = static_cast<unsigned>(machine_.CountOf(Sim::DictionaryKind::RaidFields));
    std::size_t supported = machine_.CountOf(Sim::DictionaryKind::RaidSupported);
    machine_.InjectFault(Sim::Faults::HeaderLength(Sim::DictionaryKind::RaidFields, 12, call + 1));
    Error result;
    populate<AhciController>(entry, result);
    EXPECT_TRUE(Error::IsError(result));
    EXPECT_NE(result.DebugInformationText().find(
                  "Could not get Controller dictionary field values in AhciController::Populate"),
              std::string::npos);
    EXPECT_FALSE(CDictionarySingleton::IsFilled());
    populated<AhciController>(entry);
    // One supported request came from the failed filling and one from its repeat. A partly filled
    // cache is not kept, and the next population starts from the beginning.
    EXPECT_EQ(machine_.CountOf(Sim::DictionaryKind::RaidSupported), supported + 2);
    EXPECT_TRUE(CDictionarySingleton::IsFilled());
}

} // namespace

namespace {

TEST_F(AhciControllerTest, DiskWithoutIdentifyDataIsNamedAsOneWithoutSerialNumber) {
    addSata();
    auto controller = populated<AhciController>(sataEntry());
    machine_.InjectFault(Sim::Faults::HeaderLength(Kinds::IDENTIFY, 4));
    AhciDisk disk;
    Error result = disk.Populate(sataEntry(), 2, 0, controller.get());
    EXPECT_EQ(result.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_NE(result.DebugInformationText().find("Could not get identifyData in AhciDisk::Populate"),
              std::string::npos);
    // Address and name are set in spite of the failure: port 2 and target 0 give 0x020000 and
    // ATAPI20. The ordinal would come from a RAID record, and none was merged into this disk.
    EXPECT_EQ(disk.GetName(), "ATAPI20");
    EXPECT_EQ(disk.GetSerialNumber(), "");
    EXPECT_EQ(disk.GetAddress(), 0x020000u);
    EXPECT_EQ(disk.GetOrdinal(), Disk::NO_ORDINAL);
    EXPECT_EQ(disk.GetDiskSpeed(), nullptr);
}

} // namespace
