// End devices of a SATA controller whose disks carry chosen identify data:
// the 28-bit and 48-bit size rules, the packet device, the dumps of real
// drives, and the host byte of the legacy address with one and two SATA controllers.
#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using Sim::AtaIdentify::SetWord;

// A SATA controller with the workstation's disks, each with its RAID record,
// the disk of port 1 replaced by one with the identify data.
Sim::SimController controllerWith(const Sim::IdentifyData& identify,
                                  const char* objectName = "\\Device\\RaidPort0") {
    Sim::SimController model = Sim::Presets::SataWorkstationController();
    // A machine with two controllers needs a different object name for the second, which its
    // caller passes in.
    model.objectName = objectName;
    model.ports[1].disk = Sim::SataDisk::FromIdentify(identify);
    // This runs after the replacement so that the new disk gets a RAID record too; ports without a
    // disk are passed over.
    for (Sim::SataPort& port : model.ports) {
        if (port.disk) {
            port.disk->raidRecord = true;
        }
    }
    return model;
}

// The same controller with other serial numbers: its disks get handles of their own.
Sim::SimController withSerialPrefix(Sim::SimController model, char prefix) {
    for (Sim::SataPort& port : model.ports) {
        if (port.disk) {
            std::string serial = Sim::AtaIdentify::Text(port.disk->identify, 10, 10);
            // One changed character is enough to tell the disks apart, and the serial keeps its
            // length.
            serial[0] = prefix;
            Sim::AtaIdentify::SetText(port.disk->identify, 10, 10, serial);
            // The checksum covers the serial number as well, so it is computed again after the
            // text has changed.
            Sim::AtaIdentify::UpdateChecksum(port.disk->identify);
        }
    }
    return model;
}

// Carries chosen identify data through the whole path: a disk on port 1, a controller on the
// machine, a session, and the end-device record read back through the C API.
class EndDeviceIdentifyTest : public ApiTest {
protected:
    // The record of the disk on the port (its RAID record carries the port as bus).
    _KRA_EndDeviceInfo infoOnPort(DWORD session, std::uint8_t port, std::size_t controller = 0) {
        std::size_t seen = 0;
        for (DWORD handle : handlesOf(&KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info{};
            EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
            // The port is tested first, so seen counts only disks on that port. With controller 1,
            // the first match raises seen from 0 to 1 and the second is returned.
            if (info.endDeviceAddress.scsiAddress.bus == port && seen++ == controller) {
                return info;
            }
        }
        ADD_FAILURE() << "no end device on port " << int(port);
        return {};
    }

    _KRA_EndDeviceInfo infoOfIdentify(const Sim::IdentifyData& identify) {
        // The controller is on the machine before the session opens, and the disk is looked up on
        // port 1 because controllerWith puts it there.
        Sim::MachineBuilder(machine_).AddSataRaidController(controllerWith(identify));
        return infoOnPort(openSession(), 1);
    }
};

Sim::IdentifyData identifyOf(std::uint64_t sectors) {
    Sim::IdentifySpec wanted;
    // Disks built here share this serial number, so a second controller on the same machine has to
    // go through withSerialPrefix.
    wanted.serialNumber = "QSIZE0001";
    wanted.model = "Quarn Size Test";
    wanted.firmware = "S1";
    wanted.sectors = sectors;
    return Sim::AtaIdentify::Build(wanted);
}

// Support and enablement of 48-bit addressing are separate switches because the rule needs both.
// The expected count is in sectors, and the test multiplies it by 512.
struct SizeCase {
    const char* name;
    std::uint64_t sectors48;
    bool supported48;
    bool enabled48;
    std::uint64_t expectedSectors;
};

class SizeRuleTest : public EndDeviceIdentifyTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(SizeRuleTest, TheCountOfWords60Or100GivesTheSize) {
    Sim::IdentifyData identify = identifyOf(GetParam().sectors48);
    // Bit 10 (0x0400) states support in word 83 and enablement in word 86. Bit 14 (0x4000) stays
    // set in both variants because it marks word 83 as valid.
    SetWord(identify, 83, GetParam().supported48 ? 0x4400 : 0x4000);
    SetWord(identify, 86, GetParam().enabled48 ? 0x0400 : 0x0000);
    Sim::AtaIdentify::UpdateChecksum(identify);
    _KRA_EndDeviceInfo info = infoOfIdentify(identify);
    EXPECT_EQ(info.totalSize, GetParam().expectedSectors * 512);
    EXPECT_EQ(info.deviceType, 1u);
}

// The 28-bit count stops at 0x0FFFFFFF, or 268435455 sectors. A disk of 1953525168 sectors reports
// its full size only with both 48-bit switches on; otherwise it is given as 268435455 * 512 =
// 137438952960 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeRuleTest,
    testing::Values(SizeCase{"Small28Bit", 41943040, true, true, 41943040},
                    SizeCase{"Full28BitWith48Bit", 1953525168, true, true, 1953525168},
                    SizeCase{"Full28BitNot48BitEnabled", 1953525168, true, false, 0x0FFFFFFF},
                    SizeCase{"Full28BitNot48BitSupported", 1953525168, false, true, 0x0FFFFFFF}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(EndDeviceIdentifyTest, APacketDeviceIsOtherStorageWithoutSize) {
    Sim::IdentifyData identify = identifyOf(1000000);
    SetWord(identify, 0, 0x8580); // packet interface, removable
    Sim::AtaIdentify::UpdateChecksum(identify);
    _KRA_EndDeviceInfo info = infoOfIdentify(identify);
    EXPECT_EQ(info.deviceType, 2u);
    // The identify data was built with a million sectors, so the zero follows from the kind of
    // device and not from an empty count.
    EXPECT_EQ(info.totalSize, 0u);
    EXPECT_EQ(info.systemDisk, 0u);
    EXPECT_EQ(info.hasNCQSupport, 0u);
}

TEST_F(EndDeviceIdentifyTest, NoQueuingWhenTheSataWordIsBlankOrLacksTheBit) {
    // The words 0 and 0xFFFF both mean that nothing is reported. The second has the queuing bit 8
    // set, so testing that bit alone would claim support. In 0x000E the speed bits are set but bit
    // 8 is not.
    for (std::uint16_t word : {std::uint16_t{0}, std::uint16_t{0xFFFF}, std::uint16_t{0x000E}}) {
        // Each round drops the devices and handles of the round before, so the disk found on port
        // 1 is the one with this round's word.
        restart();
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::IdentifyData identify = identifyOf(1000000);
        SetWord(identify, 76, word);
        Sim::MachineBuilder(machine).AddSataRaidController(controllerWith(identify));
        EXPECT_EQ(infoOnPort(openSession(), 1).hasNCQSupport, 0u) << word;
    }
}

TEST_F(EndDeviceIdentifyTest, WithOneSataControllerTheHostIsTheTopByteOfTheDiskAddress) {
    Sim::MachineBuilder(machine_).AddSataRaidController(controllerWith(identifyOf(1000000)));
    // An AHCI controller clears the top byte of its disks' addresses.
    EXPECT_EQ(infoOnPort(openSession(), 1).endDeviceAddress.scsiAddress.host, 0u);
}

TEST_F(EndDeviceIdentifyTest, WithTwoSataControllersTheHostIsTheControllersIndex) {
    Sim::MachineBuilder builder(machine_);
    builder.AddSataRaidController(controllerWith(identifyOf(1000000)));
    builder.AddSataRaidController(
        withSerialPrefix(controllerWith(identifyOf(1000000), "\\Device\\RaidPort1"), 'X'));
    DWORD two = openSession();
    // Both controllers have a disk on port 1, so the last argument picks between them in the order
    // of the handle list.
    EXPECT_EQ(infoOnPort(two, 1, 0).endDeviceAddress.scsiAddress.host, 0u);
    EXPECT_EQ(infoOnPort(two, 1, 1).endDeviceAddress.scsiAddress.host, 1u);
}

// The identify dumps of real drives.
std::vector<std::uint8_t> readDump(int number) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/ata-identify/drive-%02d.bin", AXO_TESTDATA_DIR, number);
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector and no exception; the caller's size check
    // has to come before any word is read.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint16_t dumpWord(const std::vector<std::uint8_t>& dump, unsigned word) {
    // The low byte comes first. The index is not checked, so a 512-byte dump allows words 0 to
    // 255.
    return static_cast<std::uint16_t>(dump[word * 2] | dump[word * 2 + 1] << 8);
}

// The words in reading order (the two bytes of each swapped), up to a zero byte.
std::string dumpText(const std::vector<std::uint8_t>& dump, unsigned first, unsigned words) {
    std::string text;
    for (unsigned word = first; word < first + words; ++word) {
        text.push_back(static_cast<char>(dump[word * 2 + 1]));
        text.push_back(static_cast<char>(dump[word * 2]));
    }
    // Without a zero byte, find returns npos and the whole text is kept. Blanks at the end are not
    // trimmed, so the record must hold them too.
    return text.substr(0, text.find('\0'));
}

std::uint64_t dumpSectors(const std::vector<std::uint8_t>& dump) {
    std::uint64_t sectors28 = dumpWord(dump, 60) | static_cast<std::uint64_t>(dumpWord(dump, 61)) << 16;
    bool lba48 = (dumpWord(dump, 83) & 0x400) != 0 && (dumpWord(dump, 86) & 0x400) != 0;
    // The 48-bit count is used only when the 28-bit one is at its limit and both flags are set.
    // The rule is worked out here from the raw words, independently of the library's result.
    if (sectors28 != 0x0FFFFFFF || !lba48) {
        return sectors28;
    }
    std::uint64_t sectors48 = 0;
    for (unsigned part = 0; part < 4; ++part) {
        // Word 100 holds the lowest 16 bits. The word is widened before the shift, which reaches
        // 48 for the last part and would not fit a 32-bit integer.
        sectors48 |= static_cast<std::uint64_t>(dumpWord(dump, 100 + part)) << (16 * part);
    }
    return sectors48;
}

class RealDriveTest : public EndDeviceIdentifyTest, public testing::WithParamInterface<int> {};

TEST_P(RealDriveTest, ModelSerialFirmwareAndSizeAsTheDumpHoldsThem) {
    std::vector<std::uint8_t> dump = readDump(GetParam());
    ASSERT_EQ(dump.size(), 512u) << "identify test data missing";
    _KRA_EndDeviceInfo info = infoOfIdentify(Sim::AtaIdentify::FromBytes(dump));
    EXPECT_EQ(std::string(info.model), dumpText(dump, 27, 20));
    EXPECT_EQ(std::string(info.serialNo), dumpText(dump, 10, 10));
    EXPECT_EQ(std::string(info.firmware), dumpText(dump, 23, 4));
    // Bit 15 of word 0 marks a packet device, whose size must be 0 whatever its sector words hold.
    bool packet = (dumpWord(dump, 0) & 0x8000) != 0;
    EXPECT_EQ(info.totalSize, packet ? 0 : dumpSectors(dump) * 512);
    EXPECT_EQ(info.diskType, 1u);
}

// The end of the range is excluded, so the dumps 1 to 17 are read.
INSTANTIATE_TEST_SUITE_P(Dumps, RealDriveTest, testing::Range(1, 18));

} // namespace
