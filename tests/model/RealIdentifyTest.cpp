// Disks with the identify data of real drives: the AHCI disk is named by the
// serial number the drive wrote into words 10 to 19 of its identify data.
#include "ModelTestMachine.h"

#include "model/HandleManager.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::uint8_t> readDump(int number) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/ata-identify/drive-%02d.bin", AXO_TESTDATA_DIR, number);
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Words 10 to 19, the two characters of each word swapped, up to a zero byte.
std::string serialOf(const std::vector<std::uint8_t>& dump) {
    std::string serial;
    for (std::size_t offset = 20; offset < 40; offset += 2) {
        serial.push_back(static_cast<char>(dump[offset + 1]));
        serial.push_back(static_cast<char>(dump[offset]));
    }
    return serial.substr(0, serial.find('\0'));
}

class RealIdentifyTest : public ModelTest, public testing::WithParamInterface<int> {};

TEST_P(RealIdentifyTest, AhciDiskIsNamedBySerialNumberOfTheDump) {
    std::vector<std::uint8_t> dump = readDump(GetParam());
    if (dump.empty()) {
        GTEST_SKIP() << "no identify test data";
    }
    ASSERT_EQ(dump.size(), 512u);
    Sim::SimController model = sataModel();
    model.ports[1].disk = Sim::SataDisk::FromIdentify(Sim::AtaIdentify::FromBytes(dump));
    model.ports[1].disk->raidRecord = true;
    builder_.AddSataRaidController(model);
    auto controller = populated<AhciController>(entryOfKind(DEVICE_KIND_SATA_RAID));
    ASSERT_GE(controller->GetDisks().size(), 2u);
    const Disk& disk = *controller->GetDisks()[1];
    std::string serial = serialOf(dump);
    std::string expected = serial.empty() || serial == std::string(20, ' ') ? "ATAPI10" : serial;
    EXPECT_EQ(disk.GetName(), expected);
    EXPECT_EQ(disk.GetHandle(), HandleManager::Instance()->GetHandle(HANDLE_KIND_DISK, expected.c_str()));
    // The disk's RAID record merged into it.
    EXPECT_TRUE(disk.HasRaidRecord());
    EXPECT_EQ(disk.GetAddress(), 0x010000u);
}

INSTANTIATE_TEST_SUITE_P(Drives, RealIdentifyTest, testing::Range(1, 18));

} // namespace
