// One model per simulated controller: the ports as the AHCI information shows
// them, and RAID disk records that follow the port disks and end devices they
// stand for.
#include "sim/AtaIdentify.h"
#include "sim/Presets.h"
#include "sim/RaidConfigStore.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace G = Sim::RaidGroups;

// A failed read is recorded as a test failure but does not stop the test, so the caller still
// receives whatever the words then hold. Each call reads the store again, which lets a test
// compare a record before and after a change to the disk.
Sim::RecordWords diskRecord(Sim::RaidConfigStore& store, unsigned ordinal) {
    Sim::RecordWords words;
    EXPECT_EQ(store.ReadRecord(G::DISK, ordinal, 0, words), Sim::RaidStatus::OK);
    return words;
}

// The serial number lies four characters to a word, lowest byte first. Character 5, for example,
// comes from word SERIAL + 1, shifted right by 8. A zero byte ends the text early, and a full
// field of 20 characters ends without one.
std::string recordSerial(const Sim::RecordWords& words) {
    std::string serial;
    for (unsigned i = 0; i < 20; ++i) {
        char c = static_cast<char>(words[G::Disk::SERIAL + i / 4] >> (8 * (i % 4)));
        if (c == 0) {
            break;
        }
        serial.push_back(c);
    }
    return serial;
}

TEST(ControllerModelTest, PortsImplementedFollowTheMask) {
    // The masks cover a set with gaps, no port at all, a solid block of sixteen, and the two
    // outermost bits, where a signed shift would go wrong.
    for (std::uint32_t mask : {0x2Du, 0u, 0xFFFFu, 0x80000001u}) {
        SCOPED_TRACE(mask);
        Sim::SimController controller;
        controller.SetPortsImplemented(mask);
        EXPECT_EQ(controller.PortsImplemented(), mask);
        auto info = controller.AhciInfo();
        // Bytes 12 to 15 hold the mask in little-endian order. The last byte is widened to an
        // unsigned type first, because 0x80 shifted left by 24 does not fit in a signed int.
        EXPECT_EQ(info[12] | info[13] << 8 | info[14] << 16 | static_cast<std::uint32_t>(info[15]) << 24,
                  mask);
    }
    Sim::SimController controller;
    controller.SetPortsImplemented(0x2D);
    // 0x2D is binary 101101, so ports 0, 2, 3 and 5 are implemented. The highest set bit, 5, gives
    // a vector of six ports, and the gaps at 1 and 4 stay in it as entries marked not implemented,
    // so an index is still a port number.
    EXPECT_EQ(controller.ports.size(), 6u);
    EXPECT_FALSE(controller.ports[1].implemented);
    EXPECT_FALSE(controller.ports[4].implemented);
}

class PortDiskRecordTest : public testing::Test {
protected:
    // The flag is set on the model before the controller is built from it. Ports without a disk
    // hold a null pointer and are passed over.
    PortDiskRecordTest() {
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        for (Sim::SataPort& port : model.ports) {
            if (port.disk) {
                port.disk->raidRecord = true;
            }
        }
        built_ = Sim::MachineBuilder(machine_).AddSataRaidController(model);
    }
    Sim::RaidConfigStore& store() { return *built_.raidConfig; }

    // Members are constructed in the order of their declaration, so the machine exists before the
    // controller is added to it and outlives the handles in built_.
    Sim::SimMachine machine_;
    Sim::BuiltController built_;
};

TEST_F(PortDiskRecordTest, EveryPortDiskHasItsRecordInPortOrder) {
    // Port 3 is empty, so the disk on port 4 gets ordinal 3. Ordinals run without gaps while port
    // numbers may skip.
    const struct {
        std::size_t port;
        const char* serial;
    } expected[] = {{0, "QS2400A0001"}, {1, "QS2400A0002"}, {2, "QH1000B0003"}, {4, "QH1000B0004"}};
    ASSERT_EQ(store().DiskCount(), 4u);
    for (unsigned ordinal = 0; ordinal < 4; ++ordinal) {
        SCOPED_TRACE(ordinal);
        Sim::RecordWords words = diskRecord(store(), ordinal);
        EXPECT_EQ(recordSerial(words), expected[ordinal].serial);
        EXPECT_EQ(words[G::Disk::HOST], 0u);
        EXPECT_EQ(words[G::Disk::PORT], expected[ordinal].port);
        EXPECT_EQ(words[G::Disk::TARGET], 0u);
        EXPECT_EQ(words[G::Disk::LUN], 0u);
        // The mapping is checked in both directions, from ordinal to port and back, so neither can
        // drift from the PORT word in the record.
        EXPECT_EQ(store().PortOfDisk(ordinal), expected[ordinal].port);
        EXPECT_EQ(Sim::MachineBuilder::RaidOrdinalOfPort(built_, expected[ordinal].port), ordinal);
    }
    // Port 3 has no disk, so it has no ordinal and cannot be given a record. Port 0 already has
    // its record, and a second one is refused with the same exception.
    EXPECT_THROW(Sim::MachineBuilder::RaidOrdinalOfPort(built_, 3), std::invalid_argument);
    EXPECT_THROW(store().AddPortDisk(3), std::invalid_argument);
    EXPECT_THROW(store().AddPortDisk(0), std::invalid_argument);
}

TEST_F(PortDiskRecordTest, RecordFollowsThePortDisk) {
    // The disk of port 4 is locked, then unlocked; the one of port 1 is pulled.
    Sim::SimController& model = *built_.model;
    // Ordinal 3 is the disk on port 4. The flag must change with the model's lock state without
    // any call that tells the store about it.
    EXPECT_NE(diskRecord(store(), 3)[G::Disk::STATE_FLAGS] & Sim::RaidDiskState::LOCKED, 0u);
    model.ports[4].disk->security.locked = false;
    EXPECT_EQ(diskRecord(store(), 3)[G::Disk::STATE_FLAGS] & Sim::RaidDiskState::LOCKED, 0u);
    EXPECT_NE(diskRecord(store(), 1)[G::Disk::STATE_FLAGS] & Sim::RaidDiskState::PRESENT, 0u);
    // Pulling the disk clears PRESENT but does not remove the record. Ordinal 1 still answers with
    // the serial number of the pulled disk, so the store has to keep that text after the disk
    // object is gone.
    model.ports[1].disk.reset();
    EXPECT_EQ(diskRecord(store(), 1)[G::Disk::STATE_FLAGS] & Sim::RaidDiskState::PRESENT, 0u);
    EXPECT_EQ(recordSerial(diskRecord(store(), 1)), "QS2400A0002");
}

TEST_F(PortDiskRecordTest, RecordsOfRealDrivesCarryTheirSerialNumbers) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/ata-identify/drive-01.bin", AXO_TESTDATA_DIR);
    // The first file serves as a probe: if it cannot be loaded the test is skipped. Once it is
    // there, the loop requires each of the 17 files.
    if (!Sim::AtaIdentify::Load(path)) {
        GTEST_SKIP() << "no identify test data";
    }
    for (int number = 1; number <= 17; ++number) {
        SCOPED_TRACE(number);
        std::snprintf(path, sizeof path, "%s/ata-identify/drive-%02d.bin", AXO_TESTDATA_DIR, number);
        std::optional<Sim::IdentifyData> identify = Sim::AtaIdentify::Load(path);
        ASSERT_TRUE(identify.has_value());
        // The disk object on port 0 is replaced while the record stays in place, so ordinal 0 has
        // to look up the port's present disk at each read.
        built_.model->ports[0].disk = Sim::SataDisk::FromIdentify(*identify);
        Sim::RecordWords words = diskRecord(store(), 0);
        // Words 10 to 19 of ATA identify data are the serial number, padded with spaces. The
        // record is compared with the trimmed text.
        EXPECT_EQ(recordSerial(words), Sim::AtaIdentify::TrimmedText(*identify, 10, 10));
        // The high word is widened to 64 bits before the shift, as shifting a 32-bit value by 32
        // is undefined.
        std::uint64_t blocks = words[G::Disk::TOTAL_BLOCKS_LO] |
                               static_cast<std::uint64_t>(words[G::Disk::TOTAL_BLOCKS_HI]) << 32;
        EXPECT_EQ(blocks, Sim::AtaIdentify::Sectors(*identify));
    }
    EXPECT_FALSE(Sim::AtaIdentify::Load(std::string(AXO_TESTDATA_DIR) + "/ata-identify/README.md"));
}

TEST(ControllerModelPresets, ServerDisksArraysAndVolumesDescribeOneMachine) {
    Sim::SimMachine machine;
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
    Sim::RaidConfigStore& sata = *server.sata.raidConfig;
    // The expected members are looked up by port, so the test states which ports form the mirror
    // without fixing their ordinals. The order of the members counts in the comparison.
    EXPECT_EQ(sata.ArrayMembers(0),
              (std::vector<unsigned>{Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 0),
                                     Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 1)}));
    EXPECT_EQ(sata.VolumeName(0), Sim::Presets::SERVER_MIRROR_VOLUME);
    EXPECT_EQ(sata.VolumeWords(0)[G::Volume::RAID_LEVEL], 1u);
    EXPECT_EQ(diskRecord(sata, Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 2))[G::Disk::USAGE],
              Sim::RaidDiskUsage::SPARE);

    Sim::RaidConfigStore& nvme = *server.nvme.raidConfig;
    EXPECT_EQ(nvme.VolumeName(0), Sim::Presets::SERVER_STRIPE_VOLUME);
    EXPECT_EQ(nvme.VolumeWords(0)[G::Volume::RAID_LEVEL], 0u);
    EXPECT_EQ(nvme.ArrayMembers(0), (std::vector<unsigned>{0, 1}));
    // Each NVMe and spanning record stands for the end device of its position.
    for (const Sim::BuiltController* built : {&server.nvme, &server.spanning}) {
        // Here both PORT and TARGET equal the ordinal, unlike the records of SATA port disks
        // above, whose TARGET is 0.
        for (unsigned ordinal = 0; ordinal < built->raidConfig->DiskCount(); ++ordinal) {
            Sim::RecordWords words = diskRecord(*built->raidConfig, ordinal);
            EXPECT_EQ(words[G::Disk::PORT], ordinal);
            EXPECT_EQ(words[G::Disk::TARGET], ordinal);
            EXPECT_EQ(words[G::Disk::MEDIA_TYPE], 1u);
        }
    }
    EXPECT_EQ(recordSerial(diskRecord(*server.spanning.raidConfig, 1)), "QN2000S0102");
}

TEST(ControllerModelPresets, LargeMachineHoldsManyControllersDisksAndVolumes) {
    Sim::SimMachine machine;
    Sim::Presets::LargeMachine large = Sim::Presets::BuildLargeMachine(machine);
    ASSERT_EQ(large.sata.size(), Sim::Presets::LARGE_SATA_CONTROLLERS);
    for (const Sim::BuiltController& sata : large.sata) {
        // 0xFFFF sets sixteen port bits, which matches the sixteen disk records expected of each
        // SATA controller.
        EXPECT_EQ(sata.model->PortsImplemented(), 0xFFFFu);
        EXPECT_EQ(sata.raidConfig->DiskCount(), 16u);
        EXPECT_EQ(sata.raidConfig->VolumeCount(), 4u);
    }
    EXPECT_EQ(large.nvme.raidConfig->DiskCount(), Sim::Presets::LARGE_NVME_DISKS);
    // The disk count divided by 8 gives one volume for every eight disks.
    EXPECT_EQ(large.nvme.raidConfig->VolumeCount(), Sim::Presets::LARGE_NVME_DISKS / 8);
}

} // namespace
