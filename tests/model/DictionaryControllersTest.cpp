// The NVMe and spanning controllers: a port and a port disk per RAID disk of
// the configuration, disk numbers that count only the disks read, versions from
// the controller dictionary and the spanning index in the second address.
#include "ModelTestMachine.h"

#include "model/HandleManager.h"
#include "model/NvmeDisk.h"
#include "sim/DictionaryDriver.h"
#include "sim/MiniportDriver.h"
#include "sim/NvmeRaidDriver.h"

#include <cstdio>

namespace {

using Error = CConsolidatedError;

class DictionaryControllersTest : public ModelTest {
protected:
    static DeviceLocatorEntry* nvmeEntry() { return entryOfKind(DEVICE_KIND_NVME_RAID); }
    static DeviceLocatorEntry* spanningEntry() { return entryOfKind(DEVICE_KIND_HOX); }

    static std::vector<DWORD> portAddressesOf(const Controller& controller) {
        std::vector<DWORD> addresses;
        for (const auto& port : controller.GetPorts()) {
            addresses.push_back(port->GetAddress());
        }
        return addresses;
    }
    static std::string numbered(const char* format, unsigned number, const DeviceLocatorEntry* entry) {
        char name[64];
        std::snprintf(name, sizeof name, format, number, Model::DeviceEntryNumber(entry));
        return name;
    }
};

TEST_F(DictionaryControllersTest, OnePortAndDiskPerRaidDisk) {
    addDictionaryController(2, {"QN0000A0001", "QN0000A0002", "QN0000A0003"});
    addDictionaryController(3, {"QN0000B0001", "QN0000B0002", "QN0000B0003"}, "\\Device\\RaidPort2");
    auto nvme = populated<NvmeController>(nvmeEntry());
    auto spanning = populated<SpanningHOXController>(spanningEntry());
    EXPECT_EQ(portAddressesOf(*nvme), (std::vector<DWORD>{0x000000, 0x010000, 0x020000}));
    EXPECT_EQ(addressesOf(*nvme), (std::vector<DWORD>{0x000000, 0x010000, 0x020000}));
    EXPECT_EQ(portAddressesOf(*spanning), (std::vector<DWORD>{0x000, 0x100, 0x200}));
    EXPECT_EQ(addressesOf(*spanning), (std::vector<DWORD>{0x000, 0x100, 0x200}));
    HandleManager& registry = *HandleManager::Instance();
    for (unsigned port = 0; port < 3; ++port) {
        SCOPED_TRACE(port);
        EXPECT_EQ(
            nvme->GetPorts()[port]->GetHandle(),
            registry.GetHandle(HANDLE_KIND_PORT, numbered("NVMePort_%4.4u_%d", port, nvmeEntry()).c_str()));
        EXPECT_EQ(spanning->GetPorts()[port]->GetHandle(),
                  registry.GetHandle(HANDLE_KIND_PORT,
                                     numbered("HOXPort_%4.4u_%d", port, spanningEntry()).c_str()));
        const Disk& disk = *nvme->GetDisks()[port];
        EXPECT_EQ(disk.GetOrdinal(), port);
        EXPECT_TRUE(disk.HasRaidRecord());
        // The record's SCSI address: bus and target are the drive's port and target.
        EXPECT_EQ(disk.GetAddress2(), port << 16 | port << 8);
        ASSERT_NE(dynamic_cast<const NvmeDisk&>(disk).GetLinkCapabilities(), nullptr);
        EXPECT_NE(dynamic_cast<const HoxDisk*>(spanning->GetDisks()[port].get()), nullptr);
    }
    EXPECT_EQ(nvme->GetDisks()[1]->GetName(), "QN0000A0002");
    char name[32];
    std::snprintf(name, sizeof name, "NVMe-%d", Model::DeviceEntryNumber(nvmeEntry()));
    EXPECT_EQ(nvme->GetHandle(), registry.GetHandle(HANDLE_KIND_CONTROLLER, name));
    std::snprintf(name, sizeof name, "HOX-%d", Model::DeviceEntryNumber(spanningEntry()));
    EXPECT_EQ(spanning->GetHandle(), registry.GetHandle(HANDLE_KIND_CONTROLLER, name));
    expectNoViolations();
}

TEST_F(DictionaryControllersTest, VersionsAndPrebootTypeComeFromTheDictionary) {
    Sim::BuiltController built = addDictionaryController(2, {"QN0000A0001"});
    auto nvme = populated<NvmeController>(nvmeEntry());
    ASSERT_NE(nvme->GetRaidDriverVersion(), nullptr);
    ASSERT_NE(nvme->GetRaidOromVersion(), nullptr);
    auto driver = built.model->driverVersion.Bytes();
    auto rom = built.model->optionRomVersion->Bytes();
    // The option-ROM version is the dictionary's option-ROM version, not its driver version.
    EXPECT_TRUE(std::equal(driver.begin(), driver.end(), nvme->GetRaidDriverVersion()->begin()));
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), nvme->GetRaidOromVersion()->begin()));
    EXPECT_EQ(nvme->GetPrebootDriverType(), 2u);
    EXPECT_EQ(nvme->GetDictionary()->GetControllerType(), 2u);
    EXPECT_NE(nvme->GetDictionaryBuffer(), nullptr);
    EXPECT_TRUE(Error::IsSuccessful(nvme->CheckConfiguration()));
}

TEST_F(DictionaryControllersTest, ShortVersionValuesAreNotCopied) {
    Sim::BuiltController built = addDictionaryController(2, {"QN0000A0001"});
    Sim::SimDictionary& dictionary =
        *built.device->Handler<Sim::DictionaryDriver>()->Dictionaries().raidPort.Find(
            Sim::DictionaryWire::CONTROLLER);
    // A driver version of 32 bytes and no option-ROM version at all.
    dictionary.Redefine(Sim::DictionaryWire::Controller(2), Sim::DictionaryWire::BYTES32);
    dictionary.RemoveField(Sim::DictionaryWire::Controller(1));
    auto nvme = populated<NvmeController>(nvmeEntry());
    EXPECT_EQ(nvme->GetRaidDriverVersion(), nullptr);
    EXPECT_EQ(nvme->GetRaidOromVersion(), nullptr);
    EXPECT_EQ(nvme->GetDisks().size(), 1u);
}

TEST_F(DictionaryControllersTest, FailedPortDiskLeavesItsPortOutAndTheNextAsksTheSameNumber) {
    addDictionaryController(2, {"QN0000A0001", "QN0000A0002", "QN0000A0003"});
    // Both reads of the second port's RAID disk fail.
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group3", 7, 2));
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group3", 7, 3));
    auto nvme = populated<NvmeController>(nvmeEntry());
    EXPECT_EQ(portAddressesOf(*nvme), (std::vector<DWORD>{0x000000, 0x020000}));
    // The disk of port 2 is RAID disk 1; the base population then adds RAID
    // disk 2, whose number matches no port disk's address.
    ASSERT_GE(nvme->GetDisks().size(), 2u);
    EXPECT_EQ(nvme->GetDisks()[1]->GetOrdinal(), 1u);
    EXPECT_EQ(nvme->GetDisks()[1]->GetAddress(), 0x010000u);
    EXPECT_EQ(nvme->GetDisks()[1]->GetName(), "QN0000A0002");
    std::vector<Sim::LoggedRequest> links = machine_.LogOf(Sim::MiniportKinds::NVME_LINK);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].input[20], 1u);
}

TEST_F(DictionaryControllersTest, AtMost256Ports) {
    Sim::BuiltController built = addDictionaryController(2, {});
    for (unsigned disk = 0; disk < 300; ++disk) {
        Sim::RaidDiskSpec wanted;
        wanted.serialNumber = "QN" + std::to_string(100000 + disk);
        built.raidConfig->AddDisk(wanted);
    }
    auto nvme = populated<NvmeController>(nvmeEntry());
    ASSERT_EQ(nvme->GetPorts().size(), 256u);
    EXPECT_EQ(nvme->GetPorts()[255]->GetAddress(), 0xFF0000u);
    // RAID disks 256 to 299 follow; their addresses wrap to those of disks 0 to 43.
    EXPECT_EQ(nvme->GetDisks().size(), 256u);
}

TEST_F(DictionaryControllersTest, MergeRulesOfBothForms) {
    // A RAID disk whose state flags have only bit 0x02, at the address of a
    // port disk, merges under form 1 (NVMe) and stays separate under form 2 (AHCI).
    Sim::BuiltController nvmeBuilt = addDictionaryController(2, {"QN0000A0001"});
    Sim::RaidDiskSpec onlyBit2;
    onlyBit2.serialNumber = "FLAGGED";
    onlyBit2.stateFlags = 0x02;
    nvmeBuilt.raidConfig->AddDisk(onlyBit2);
    Sim::BuiltController sataBuilt = builder_.AddSataRaidController(sataModel("\\Device\\RaidPort0"));
    Sim::RaidDiskSpec onPortZero = onlyBit2;
    onPortZero.port = 0;
    sataBuilt.raidConfig->AddDisk(onPortZero);

    auto nvme = populated<NvmeController>(nvmeEntry());
    // Two port disks; the RAID disks read after them have the addresses of
    // their numbers, and the flagged one (number 1) merges into port disk 1.
    EXPECT_EQ(nvme->GetDisks().size(), 2u);
    EXPECT_EQ(nvme->GetDisks()[1]->GetName(), "FLAGGED");
    auto sata = populated<AhciController>(entryOfKind(DEVICE_KIND_SATA_RAID));
    // Four port disks, then the flagged record at port 0's address.
    ASSERT_EQ(sata->GetDisks().size(), 5u);
    EXPECT_EQ(sata->GetDisks()[4]->GetAddress(), 0u);
    EXPECT_EQ(sata->GetDisks()[4]->GetName(), "FLAGGED");
    EXPECT_EQ(sata->GetDisks()[0]->GetOrdinal(), 0u);
}

TEST_F(DictionaryControllersTest, SpanningIndexGrowsTheHostByteOfTheSecondAddress) {
    Sim::BuiltController built = addDictionaryController(3, {"QN0000B0001", "QN0000B0002"});
    built.raidConfig->DiskWords(1)[Sim::RaidGroups::Disk::HOST] = 0xFF;
    for (DWORD index : {0u, 1u, 2u}) {
        SCOPED_TRACE(index);
        auto spanning = populated<SpanningHOXController>(spanningEntry(), index);
        ASSERT_EQ(spanning->GetDisks().size(), 2u);
        EXPECT_EQ(spanning->GetDisks()[0]->GetAddress2(), index << 24);
        // Modulo 256.
        EXPECT_EQ(spanning->GetDisks()[1]->GetAddress2(), ((0xFF + index) & 0xFF) << 24 | 0x010100u);
    }
}

TEST_F(DictionaryControllersTest, DictionaryAndConfigurationFailuresEndThePopulation) {
    addDictionaryController(2, {"QN0000A0001"});
    const struct {
        std::string kind;
        const char* debug;
    } cases[] = {{Sim::DictionaryKind::RaidValues,
                  "Could not get Controller dictionary field values in NvmeController::Populate"},
                 {"raid.get.group1", "Could not get cfg group info in NvmeController::Populate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug);
        machine_.ClearFaults();
        // The next request of the kind (the device table sends some of its own).
        nvmeEntry();
        auto call = static_cast<unsigned>(machine_.CountOf(c.kind) + 1);
        machine_.InjectFault(Sim::Faults::Win32Error(c.kind, ERROR_NOT_READY, call));
        Error result;
        auto nvme = populate<NvmeController>(nvmeEntry(), result);
        EXPECT_TRUE(Error::IsError(result));
        EXPECT_NE(result.DebugInformationText().find(c.debug), std::string::npos)
            << result.DebugInformationText();
        EXPECT_TRUE(nvme->GetPorts().empty());
        EXPECT_EQ(nvme->GetEntry(), nullptr);
    }
}

} // namespace
